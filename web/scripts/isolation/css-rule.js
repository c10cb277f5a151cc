// The card's style rules as text: every declaration with priority important.

// One rule: `selector{d1 !important;d2 !important;...}`.
export function cssRule(selector, declarations) {
  return selector + '{' + declarations.map((d) => d + ' !important;').join('') + '}';
}

// Every combination of the prefixes and the suffixes, as one selector list.
export function selectorList(prefixes, suffixes) {
  const out = [];
  for (const p of prefixes) for (const s of suffixes) out.push(p + s);
  return out.join(',');
}
