// Variant scoreboard pages: the ways real bookmaker sites differ from the plain fixture page that
// the game window's scripts must survive. Each is a page option (query parameter or `page` knob)
// beside the fixture's own; the page side lives in fixture/variants.js and fixture/variants.css.
//
//   tablink=1     the commentary tab is a plain link to another document; the page's own handler
//                 for it attaches only `tabwait` ms (default 3000) after the page loaded (with
//                 tab=lazy the list is empty until the page handles a click on the tab)
//   parts=late    the score, the clock and the commentary arrive 2.5 s after the page loaded, as
//                 new elements; the page positions its score and clock absolutely
//   parts=rerender  on every update the page replaces its score and clock with new elements
//   parts=replace   on every update the page replaces its statistics block and its clock with new
//                 elements in the very place the old ones are (replaceWith), wherever that is; the
//                 statistics block is positioned absolutely at the top of the scoreboard
//   mount=spa     a single-page site: the scoreboard is mounted by script into #app and mounted
//                 again (new nodes, the old view dropped) every `remount` ms (default 10000)
//   nested=1      row texts with nested markup (event, link word, team, goal scorer in spans);
//                 the page writes a goal's scorer later into its own span
//   iconsize=outer  the page sizes the event icons only through an element outside the list
//   rows=N        the list holds at least N rows (older rows added below the match's own)
//   relist=N      every N ms the page draws its whole commentary list again as new elements
//   newest=last   the list holds its newest row last: oldest first, and new rows appended
//   decor=1       the page decorates every row with a dot before it (an absolutely positioned
//                 li::before at the row's left edge) and a rule under it (li::after), its time
//                 with a glyph after it and a mark over its seconds (an element inside the
//                 time), and the row's text with a chevron after it
// The clock form `clock=endash` ("1st Half – 30:00") belongs to the fixture's clock option.
import { escapeHtml as esc } from './http-util.mjs';

export const VARIANT_DEFAULTS = {
  tablink: '0',
  parts: 'page',
  mount: 'static',
  remount: '10000',
  nested: '0',
  iconsize: 'own',
  rows: '0',
  tabwait: '3000',
  relist: '0',
  decor: '0',
  newest: 'first',
};

export const VARIANT_VALUES = {
  tablink: ['0', '1'],
  parts: ['page', 'late', 'rerender', 'replace'],
  mount: ['static', 'spa'],
  nested: ['0', '1'],
  iconsize: ['own', 'outer'],
  decor: ['0', '1'],
  newest: ['first', 'last'],
};

// Options whose value is a whole number.
export const VARIANT_NUMBERS = ['remount', 'rows', 'tabwait', 'relist'];

const LATE_PARTS_MS = 2500;
const MAX_ROWS = 2000;
// The shortest interval between two drawings of the whole list.
const MIN_RELIST_MS = 200;

export function hasVariants(opts) {
  return Object.keys(VARIANT_DEFAULTS).some((k) => opts[k] !== VARIANT_DEFAULTS[k]);
}

/** Classes of `body` that switch on the variants' page styles. */
export function variantBodyClasses(opts) {
  const out = [];
  if (opts.parts !== 'page') out.push('v-parts');
  if (opts.parts === 'replace') out.push('v-parts-replace');
  if (opts.iconsize === 'outer') out.push('v-icons-outer');
  if (opts.decor === '1') out.push('v-decor');
  return out;
}

/** The variants' settings for the page script. */
export function variantConfig(opts) {
  return {
    tablink: opts.tablink === '1',
    tabHandlerMs: Number(opts.tabwait),
    parts: opts.parts,
    lateMs: LATE_PARTS_MS,
    spa: opts.mount === 'spa',
    remountMs: Math.max(500, Number(opts.remount) || 10000),
    nested: opts.nested === '1',
    relistMs: Number(opts.relist) > 0 ? Math.max(MIN_RELIST_MS, Number(opts.relist)) : 0,
    newestLast: opts.newest === 'last',
  };
}

/** The page's own address with one more query parameter, for the commentary tab's plain link. */
export function tabLinkHref(pagePath, searchParams) {
  const q = new URLSearchParams(searchParams ?? '');
  q.set('view', 'commentary');
  return `${pagePath}?${q}`;
}

/**
 * A row's text element with nested markup: the event, the word "for" or "by", the team and the
 * goal scorer each in a span of their own, with white space between them as templates leave it.
 */
export function nestedTextHtml(textClass, text) {
  const m = /^(.*?)\s(for|by)\s(.*)$/.exec(text);
  let ev = text;
  let link = '';
  let team = '';
  let scorer = '';
  if (m) {
    [, ev, link, team] = m;
    const s = /^(.*?)\s(\(.*\))$/.exec(team);
    if (s) [, team, scorer] = s;
  }
  const parts = [`<span class="ev">${esc(ev)}</span>`];
  if (link) parts.push(`<span class="link">${esc(link)}</span> <span class="team">${esc(team)}</span>`);
  parts.push(`<span class="scorer">${esc(scorer)}</span>`);
  return `<span class="${textClass}">\n    ${parts.join('\n    ')}\n  </span>`;
}

/** Older rows below the match's own, so that the list holds `opts.rows` rows. */
export function paddingRows(match, opts) {
  const want = Math.min(MAX_ROWS, Number(opts.rows) || 0);
  const own = match.rows;
  if (own.length === 0 || own.length >= want) return [];
  const out = [];
  let clock = own[0].clock;
  for (let i = 0; i < want - own.length; i++) {
    const template = own[i % own.length];
    clock = Math.max(0, clock - 9);
    out.push({ ...template, id: `${match.id}-old-${i + 1}`, seq: 1000000 + i, clock, phase: '1H', params: { ...template.params } });
  }
  return out;
}
