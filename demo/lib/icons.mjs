// The event icons of the fixture page: an SVG and a PNG per event key, drawn here so that the
// demo carries no image files. File names follow the bookmaker's: the PNG of some keys ends in "_sw".

import { deflateSync } from 'node:zlib';
import { escapeHtml as esc } from './http-util.mjs';

const SW_KEYS = new Set(['msg_ballsafe', 'msg_commentary', 'msg_dangerousfreekick', 'msg_freekick', 'msg_goal', 'msg_goalkick',
  'msg_kickoff', 'msg_shotblocked', 'msg_shotofftarget', 'msg_shotontarget', 'msg_shotwoodwork', 'msg_start1sthalf',
  'msg_throwin', 'msg_whistle']);

const ICON_LOOK = {
  msg_goal: ['#33ffff', 'G'], msg_corner: ['#10b981', 'C'], msg_penalty: ['#ff3333', 'P'], msg_penaltymissed: ['#ff3333', 'X'],
  msg_redcard: ['#ff0000', ''], msg_yellowcard: ['#ffca18', ''], msg_dangerousfreekick: ['#ff5733', 'F'], msg_freekick: ['#ff8c5a', 'f'],
  msg_homedanger: ['#ff5733', '!'], msg_awaydanger: ['#ff5733', '!'], msg_homeattack: ['#5b8def', 'A'], msg_awayattack: ['#5b8def', 'A'],
  msg_homesafe: ['#8a8aa0', 'S'], msg_awaysafe: ['#8a8aa0', 'S'], msg_ballsafe: ['#8a8aa0', 'S'], msg_shotontarget: ['#0495e3', 'T'],
  msg_shotofftarget: ['#6b7a99', 'O'], msg_shotblocked: ['#6b7a99', 'B'], msg_shotwoodwork: ['#0495e3', 'W'], msg_substitution: ['#22c55e', 'S'],
  msg_goalkick: ['#9a9aab', 'K'], msg_throwin: ['#9a9aab', 'T'], msg_whistle: ['#ffffff', 'W'], msg_kickoff: ['#ffffff', 'K'],
  msg_start1sthalf: ['#ffffff', '1'], msg_commentary: ['#b0b0b8', '…'], msg_var: ['#fd2954', 'V'], _possession: ['#b0b0b8', '%'],
};

export function iconSvg(key) {
  const [colour, glyph] = ICON_LOOK[key] ?? ['#b0b0b8', '?'];
  const card = key === 'msg_redcard' || key === 'msg_yellowcard';
  const shape = card
    ? `<rect x="7" y="3" width="10" height="16" rx="2" fill="${colour}"/>`
    : `<circle cx="12" cy="12" r="10" fill="${colour}"/><text x="12" y="16" font-size="11" font-family="sans-serif" font-weight="700" text-anchor="middle" fill="#00143c">${esc(glyph)}</text>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">${shape}</svg>`;
}

let CRC_TABLE = null;
function crc32(buf) {
  if (!CRC_TABLE) {
    CRC_TABLE = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      CRC_TABLE[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

/** An 18 x 18 PNG: a filled disc in the icon's colour. */
export function iconPng(key) {
  const [colour] = ICON_LOOK[key] ?? ['#b0b0b8'];
  const r = parseInt(colour.slice(1, 3), 16), g = parseInt(colour.slice(3, 5), 16), b = parseInt(colour.slice(5, 7), 16);
  const size = 18;
  const raw = Buffer.alloc((size * 4 + 1) * size);
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;
    for (let x = 0; x < size; x++) {
      const d = Math.hypot(x - 8.5, y - 8.5);
      const i = y * (size * 4 + 1) + 1 + x * 4;
      raw[i] = r; raw[i + 1] = g; raw[i + 2] = b; raw[i + 3] = d <= 8.5 ? 255 : 0;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0); ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

export function iconUrl(baseUrl, key, ext) {
  const file = ext === 'png' ? (SW_KEYS.has(key) ? `${key}_sw.png` : `${key}.png`) : `${key}.svg`;
  return `${baseUrl}/fixture-assets/icons/${file}`;
}
