#!/usr/bin/env node
// Renders the flag images of the games panel into public/Images/Flags.
//
//   node tools/make-flags.mjs
//
// Country flags come from the npm package flag-icons (MIT licence, see
// assets/LICENSES.md); the four images without a country (fifa, friendlies,
// other_competitions) and Zanzibar are drawn by this project in
// tools/flag-art. Each flag is drawn 56 x 42 with rounded corners and a thin
// edge, centred on a transparent 56 x 60 canvas: the panel shows it in a
// 28 x 30 box at twice the pixel density. Needs rsvg-convert (librsvg2-bin).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const FLAG_ICONS = path.join(ROOT, 'node_modules', 'flag-icons', 'flags', '4x3');
const OWN_ART = path.join(ROOT, 'tools', 'flag-art');
const OUT = path.join(ROOT, 'public', 'Images', 'Flags');

// Image name -> flag-icons code, or "own:<file>" for this project's drawings.
// The names are those the service gives (lower case, white space as "_");
// a few also exist with spaces or "-" as older names of the same flag.
export const FLAG_SOURCES = Object.freeze({
  albania: 'al', algeria: 'dz', andorra: 'ad', angola: 'ao', antigua_and_barbuda: 'ag', argentina: 'ar', armenia: 'am',
  aruba: 'aw', australia: 'au', austria: 'at', azerbaijan: 'az', bahrain: 'bh', bangladesh: 'bd', belarus: 'by',
  belgium: 'be', benin: 'bj', bermuda: 'bm', bolivia: 'bo', bosnia: 'ba', botswana: 'bw', brasil: 'br', brazil: 'br',
  brunei: 'bn', bulgaria: 'bg', burkina_faso: 'bf', burundi: 'bi', cambodia: 'kh', cameroon: 'cm', canada: 'ca',
  chile: 'cl', china: 'cn', colombia: 'co', 'costa rica': 'cr', costa_rica: 'cr', croatia: 'hr', cuba: 'cu',
  cyprus: 'cy', czech: 'cz', denmark: 'dk', 'dominican republic': 'do', 'dominican-republic': 'do',
  dominican_republic: 'do', ecuador: 'ec', egypt: 'eg', 'el salvador': 'sv', el_salvador: 'sv', england: 'gb-eng',
  estonia: 'ee', ethiopia: 'et', europe: 'eu', fifa: 'own:fifa', finland: 'fi', france: 'fr',
  friendlies: 'own:friendlies', gambia: 'gm', georgia: 'ge', germany: 'de', ghana: 'gh', gibraltar: 'gi', greece: 'gr',
  guatemala: 'gt', honduras: 'hn', hong_kong: 'hk', hungary: 'hu', iceland: 'is', india: 'in', indonesia: 'id',
  iran: 'ir', iraq: 'iq', ireland: 'ie', israel: 'il', italy: 'it', ivory_coast: 'ci', jamaica: 'jm', japan: 'jp',
  jordan: 'jo', kazakhstan: 'kz', kenya: 'ke', kosovo: 'xk', kuwait: 'kw', latvia: 'lv', lebanon: 'lb', liberia: 'lr',
  lithuania: 'lt', luxembourg: 'lu', malawi: 'mw', malaysia: 'my', maldives: 'mv', mali: 'ml', malta: 'mt',
  mauritania: 'mr', mexico: 'mx', moldova: 'md', mongolia: 'mn', montenegro: 'me', morocco: 'ma', mozambique: 'mz',
  myanmar: 'mm', netherlands: 'nl', new_zealand: 'nz', nicaragua: 'ni', niger: 'ne', nigeria: 'ng',
  north_macedonia: 'mk', northern_ireland: 'gb-nir', norway: 'no', oman: 'om',
  other_competitions: 'own:other_competitions', panama: 'pa', paraguay: 'py', peru: 'pe', philippines: 'ph',
  poland: 'pl', portugal: 'pt', puerto_rico: 'pr', qatar: 'qa', romania: 'ro', russia: 'ru', rwanda: 'rw',
  saint_kitts_and_nevis: 'kn', san_marino: 'sm', saudi: 'sa', scotland: 'gb-sct', senegal: 'sn', serbia: 'rs',
  seychelles: 'sc', sierra_leone: 'sl', singapore: 'sg', slovakia: 'sk', slovenia: 'si', south_africa: 'za',
  south_korea: 'kr', spain: 'es', suriname: 'sr', sweden: 'se', switzerland: 'ch', syria: 'sy', taiwan: 'tw',
  tanzania: 'tz', thailand: 'th', trinidad_and_tobago: 'tt', tunisia: 'tn', turkey: 'tr', uae: 'ae', uganda: 'ug',
  ukraine: 'ua', uruguay: 'uy', usa: 'us', uzbekistan: 'uz', venezuela: 've', vietnam: 'vn', wales: 'gb-wls',
  zambia: 'zm', zanzibar: 'own:zanzibar',
});

function sourceSvg(source) {
  const file = source.startsWith('own:') ? path.join(OWN_ART, source.slice(4) + '.svg') : path.join(FLAG_ICONS, source + '.svg');
  return readFileSync(file, 'utf8').replace(/<\?xml[^>]*\?>/, '').trim();
}

// The flag placed as a nested drawing inside the 56 x 60 canvas.
function framedSvg(flag) {
  const nested = flag.replace(/^<svg\b/, '<svg x="0" y="9" width="56" height="42" preserveAspectRatio="xMidYMid slice"');
  return `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="56" height="60" viewBox="0 0 56 60">
<defs><clipPath id="tarvik-flag-clip"><rect x="0" y="9" width="56" height="42" rx="5"/></clipPath></defs>
<g clip-path="url(#tarvik-flag-clip)">${nested}</g>
<rect x="0.5" y="9.5" width="55" height="41" rx="4.5" fill="none" stroke="#000" stroke-opacity="0.35"/>
</svg>`;
}

function main() {
  mkdirSync(OUT, { recursive: true });
  const work = mkdtempSync(path.join(tmpdir(), 'tarvik-flags-'));
  try {
    for (const [name, source] of Object.entries(FLAG_SOURCES)) {
      const svg = path.join(work, 'flag.svg');
      writeFileSync(svg, framedSvg(sourceSvg(source)));
      execFileSync('rsvg-convert', ['--width', '56', '--height', '60', '--format', 'png', '--output', path.join(OUT, name + '.png'), svg]);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  process.stderr.write(`[flags] ${Object.keys(FLAG_SOURCES).length} images in ${path.relative(ROOT, OUT)}\n`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
