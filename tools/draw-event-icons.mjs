// Draws the event icons: one SVG per event key and its PNG (48 x 48, rendered with rsvg-convert),
// written to public/Images/Icons. The PNG of some keys carries the "_sw" mark in its file name, as
// the bookmaker's icon files do; the key is the same. Two PNG-only pictures (_possession, sound)
// name no event. Run again after changing a drawing:  node tools/draw-event-icons.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const OUT = path.join(ROOT, 'public', 'Images', 'Icons');
const PNG_SIZE = 48;

// Keys whose PNG file is named "<key>_sw.png".
const SW_PNG_KEYS = new Set([
  'msg_ballsafe', 'msg_commentary', 'msg_dangerousfreekick', 'msg_freekick', 'msg_goal', 'msg_goalkick', 'msg_kickoff',
  'msg_shotblocked', 'msg_shotofftarget', 'msg_shotontarget', 'msg_shotwoodwork', 'msg_start1sthalf', 'msg_throwin',
  'msg_whistle',
]);

const WHITE = '#f4f6fb';
const INK = '#0b1a3a';
const GREY = '#9aa6bf';

// A football at (x, y) with radius r: white disc, dark centre patch and seams.
function ball(x, y, r) {
  const p = (a, k) => [x + Math.cos(a) * r * k, y + Math.sin(a) * r * k].map((v) => v.toFixed(2)).join(',');
  const pent = [0, 1, 2, 3, 4].map((i) => p(-Math.PI / 2 + (i * 2 * Math.PI) / 5, 0.42)).join(' ');
  const seams = [0, 1, 2, 3, 4].map((i) => {
    const a = -Math.PI / 2 + (i * 2 * Math.PI) / 5;
    return `<line x1="${p(a, 0.42).split(',')[0]}" y1="${p(a, 0.42).split(',')[1]}" x2="${p(a, 0.95).split(',')[0]}" y2="${p(a, 0.95).split(',')[1]}"/>`;
  }).join('');
  return `<circle cx="${x}" cy="${y}" r="${r}" fill="${WHITE}" stroke="${INK}" stroke-width="${(r / 6).toFixed(2)}"/>`
    + `<g stroke="${INK}" stroke-width="${(r / 9).toFixed(2)}">${seams}</g><polygon points="${pent}" fill="${INK}"/>`;
}

// A goal frame seen from the front, with its net.
function goal(x, y, w, h, postColour = WHITE) {
  const net = [];
  for (let i = 1; i < 4; i++) net.push(`<line x1="${x + (w * i) / 4}" y1="${y}" x2="${x + (w * i) / 4}" y2="${y + h}"/>`);
  for (let i = 1; i < 3; i++) net.push(`<line x1="${x}" y1="${y + (h * i) / 3}" x2="${x + w}" y2="${y + (h * i) / 3}"/>`);
  return `<g stroke="${GREY}" stroke-width="0.6" opacity="0.8">${net.join('')}</g>`
    + `<path d="M${x} ${y + h}V${y}H${x + w}V${y + h}" fill="none" stroke="${postColour}" stroke-width="1.8" stroke-linejoin="round"/>`;
}

function arrow(d, colour, width = 2) {
  return `<path d="${d}" fill="none" stroke="${colour}" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"/>`;
}

function card(colour) {
  return `<rect x="6.5" y="3" width="11" height="17" rx="1.8" fill="${colour}" stroke="${INK}" stroke-width="0.8" transform="rotate(12 12 11.5)"/>`;
}

function chevrons(colour, count, pointLeft) {
  const out = [];
  for (let i = 0; i < count; i++) {
    const x = 7 + i * 6 - (count - 1) * 3;
    out.push(pointLeft ? `M${x + 4} 6L${x - 2} 12L${x + 4} 18` : `M${x - 2} 6L${x + 4} 12L${x - 2} 18`);
  }
  return arrow(out.join(''), colour, 2.6);
}

function shield(colour, inner) {
  return `<path d="M12 2.5L20 5.5V11.5C20 16.2 16.6 19.8 12 21.5C7.4 19.8 4 16.2 4 11.5V5.5Z" fill="${colour}" stroke="${INK}" stroke-width="0.8"/>${inner}`;
}

function warning() {
  return `<circle cx="19" cy="5" r="4.2" fill="#ff5733" stroke="${INK}" stroke-width="0.6"/>`
    + `<path d="M19 2.6V5.6" stroke="${WHITE}" stroke-width="1.4" stroke-linecap="round"/><circle cx="19" cy="7.4" r="0.8" fill="${WHITE}"/>`;
}

const DRAWINGS = {
  msg_goal: () => goal(3, 4, 18, 11) + ball(12, 16.5, 5),
  msg_corner: () => `<path d="M6 21V3" stroke="${WHITE}" stroke-width="1.8" stroke-linecap="round"/>`
    + '<path d="M6.8 3.5L17.5 6.5L6.8 10Z" fill="#10b981"/>'
    + arrow('M3 21A7 7 0 0 1 10 14', GREY, 1.4),
  msg_penalty: () => goal(4, 3, 16, 8) + ball(12, 16, 4.2) + `<ellipse cx="12" cy="21.4" rx="3" ry="0.9" fill="${GREY}"/>`,
  msg_penaltymissed: () => goal(4, 3, 16, 8) + ball(10, 16, 4.2) + arrow('M15.5 13.5L21.5 19.5M21.5 13.5L15.5 19.5', '#ff3333', 2.2),
  msg_possiblepenalty: null,
  msg_redcard: () => card('#ff2020'),
  msg_yellowcard: () => card('#ffca18'),
  msg_dangerousfreekick: () => [8, 12, 16].map((x) => `<circle cx="${x}" cy="5" r="1.7" fill="${GREY}"/><rect x="${x - 1.6}" y="7" width="3.2" height="6" rx="1.4" fill="${GREY}"/>`).join('')
    + ball(7, 18.5, 3.6) + warning(),
  msg_freekick: () => ball(7, 17, 4.2) + arrow('M11 13C13 6 18 5 20.5 9', '#ff8c5a', 2) + arrow('M18 9.6L20.7 9.2L21 6.5', '#ff8c5a', 1.8),
  msg_homedanger: () => chevrons('#ff5733', 2, false),
  msg_awaydanger: () => chevrons('#ff5733', 2, true),
  msg_homeattack: () => chevrons('#5b8def', 1, false),
  msg_awayattack: () => chevrons('#5b8def', 1, true),
  msg_homesafe: () => shield('#8a94ab', arrow('M10.5 8.5L14 12L10.5 15.5', INK, 2)),
  msg_awaysafe: () => shield('#8a94ab', arrow('M13.5 8.5L10 12L13.5 15.5', INK, 2)),
  msg_ballsafe: () => shield('#8a94ab', arrow('M8.3 12L11 14.7L15.8 9.2', INK, 2)),
  msg_shotontarget: () => goal(3, 3, 18, 10, '#0495e3') + arrow('M12 21V8.5M8.8 11.5L12 8.3L15.2 11.5', '#0495e3', 2.2),
  msg_shotofftarget: () => goal(6, 3, 15, 10) + arrow('M9 21L3.5 6M3 10L3.3 5.6L7.2 7.4', '#9aa6bf', 2),
  msg_shotblocked: () => ball(5.5, 17, 3.6) + arrow('M9 14.5L14 10', GREY, 1.8) + `<rect x="15.2" y="4" width="3.6" height="13" rx="1.6" fill="#e8a33d" stroke="${INK}" stroke-width="0.6"/>`,
  msg_shotwoodwork: () => `<path d="M4 21V4H20V21" fill="none" stroke="#0495e3" stroke-width="2.4" stroke-linejoin="round"/>` + ball(14, 8, 3.4)
    + arrow('M19 3.2L21.6 1.5M21 6.5L23.2 6.5', '#ffca18', 1.2),
  msg_substitution: () => arrow('M8 20V5M4.5 8.5L8 5L11.5 8.5', '#22c55e', 2.4) + arrow('M16 4V19M12.5 15.5L16 19L19.5 15.5', '#ff4d4d', 2.4),
  msg_goalkick: () => `<path d="M5 21V17H19V21" fill="none" stroke="${WHITE}" stroke-width="1.5"/>` + ball(12, 14, 3.4) + arrow('M12 9.5V2.8M9.3 5.3L12 2.6L14.7 5.3', GREY, 1.8),
  msg_throwin: () => ball(12, 5.5, 3.6) + `<circle cx="12" cy="13" r="2" fill="${GREY}"/><rect x="9.6" y="15" width="4.8" height="7" rx="2" fill="${GREY}"/>`
    + arrow('M7.5 15L7 9.5L9 7.5M16.5 15L17 9.5L15 7.5', GREY, 1.8),
  msg_whistle: () => `<path d="M3 10.5H13.5L21 7.5V11.8L17 13A6 6 0 1 1 3 12.5Z" fill="${WHITE}" stroke="${INK}" stroke-width="0.8" stroke-linejoin="round"/>`
    + `<circle cx="9" cy="14.4" r="2" fill="${INK}"/>`,
  msg_kickoff: () => `<circle cx="12" cy="12" r="8.5" fill="none" stroke="${WHITE}" stroke-width="1.4"/><path d="M12 1.5V22.5" stroke="${WHITE}" stroke-width="1.4"/>` + ball(12, 12, 3.6),
  msg_start1sthalf: () => `<circle cx="12" cy="13" r="8.5" fill="none" stroke="${WHITE}" stroke-width="1.8"/><path d="M10 2H14M12 2V4.4" stroke="${WHITE}" stroke-width="1.6" stroke-linecap="round"/>`
    + `<path d="M10.2 10.2L12.6 8.6V17.6" fill="none" stroke="#ffca18" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>`,
  msg_commentary: () => `<path d="M4 4.5H20A1.5 1.5 0 0 1 21.5 6V15A1.5 1.5 0 0 1 20 16.5H10L5.5 20.5V16.5H4A1.5 1.5 0 0 1 2.5 15V6A1.5 1.5 0 0 1 4 4.5Z" fill="${WHITE}" stroke="${INK}" stroke-width="0.8"/>`
    + `<path d="M6.5 8.8H17.5M6.5 12.2H14" stroke="${GREY}" stroke-width="1.5" stroke-linecap="round"/>`,
};

// PNG-only pictures that name no event.
const PNG_ONLY = {
  _possession: () => `<circle cx="12" cy="12" r="9" fill="#5b8def" stroke="${INK}" stroke-width="0.8"/><path d="M12 12V3A9 9 0 0 1 19.6 16.8Z" fill="#ffca18" stroke="${INK}" stroke-width="0.8"/>`,
  sound: () => `<path d="M3.5 9H7.5L12.5 4.5V19.5L7.5 15H3.5Z" fill="${WHITE}" stroke="${INK}" stroke-width="0.8" stroke-linejoin="round"/>`
    + arrow('M15.5 8.5A5 5 0 0 1 15.5 15.5M18 6A8.5 8.5 0 0 1 18 18', WHITE, 1.6),
};

function svgDocument(body) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">${body}</svg>\n`;
}

function main() {
  mkdirSync(OUT, { recursive: true });
  for (const file of readdirSync(OUT)) if (/\.(svg|png)$/i.test(file)) rmSync(path.join(OUT, file));
  const work = mkdtempSync(path.join(tmpdir(), 'tarvik-icons-'));
  const render = (svgPath, pngPath) =>
    execFileSync('rsvg-convert', ['-w', String(PNG_SIZE), '-h', String(PNG_SIZE), svgPath, '-o', pngPath]);
  try {
    for (const [key, draw] of Object.entries(DRAWINGS)) {
      if (draw === null) continue; // recognised from the comment text only; no icon
      const svgPath = path.join(OUT, `${key}.svg`);
      writeFileSync(svgPath, svgDocument(draw()));
      render(svgPath, path.join(OUT, SW_PNG_KEYS.has(key) ? `${key}_sw.png` : `${key}.png`));
    }
    for (const [name, draw] of Object.entries(PNG_ONLY)) {
      const svgPath = path.join(work, `${name}.svg`);
      writeFileSync(svgPath, svgDocument(draw()));
      render(svgPath, path.join(OUT, `${name}.png`));
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  process.stderr.write(`[icons] event icons written to ${path.relative(ROOT, OUT)}\n`);
}

main();
