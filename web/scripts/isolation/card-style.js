// The card's style sheet. Every declaration carries priority important (the bookmaker's own
// rules must not win), except the display of the statistics block, which the statistics button
// switches inline.
import { CARD_ROW_TEXT_SELECTOR, CARD_ROW_TIME_SELECTOR } from '../../lib/card-settings.mjs';
import { CARD_FONT, guardStyleText } from './guard-style.js';
import { CLOCK_SELECTOR } from './page.js';

const COMMENTARY = ['#box_commentaries', '.commentary-content'];
const TEAMS = ['.teamNameWrapperA', '.teamNameWrapperB'];
// The rows' parts are selected exactly as the user style sheet selects them, which comes later in
// the document: with the same specificity the user's sizes and colours win.
const ROW_ICON_SELECTOR = "#box_commentaries [class*='icon'],.commentary-content [class*='icon'],"
  + '#box_commentaries .comment_icon,#box_commentaries .event_icon';
const ROW_IMAGE_SELECTOR = "#box_commentaries [class*='icon'] img,#box_commentaries li img,.commentary-content li img";
// The rows' icons have a size of their own, whatever element carries them: a page may size them
// only through an element outside the list, whose rules no longer reach them in the card. The
// selector weighs less than the user style sheet's, so a saved icon size still wins.
const ROW_ICON_SIZE_SELECTOR = ":where(#box_commentaries li [class*='icon']),:where(.commentary-content li [class*='icon'])";

// The parts that the card lays out whose pseudo-element decorations it takes away: the commentary
// container, its list, the rows, the score and the clock. The elements inside the rows get the rule
// only for the kinds found to carry a decoration (decorations.js).
const DECORATED_PARTS = COMMENTARY.flatMap((c) => [c, c + ' ul', c + ' li'])
  .concat(['.topScore', '.topScore *', CLOCK_SELECTOR, CLOCK_SELECTOR + ' *']);
const NO_DECORATION = ['content:none', 'display:none'];

// Every combination of the prefixes and the suffixes, as one selector list.
function selectorList(prefixes, suffixes) {
  const out = [];
  for (const p of prefixes) for (const s of suffixes) out.push(p + s);
  return out.join(',');
}

function cssRule(selector, declarations) {
  return selector + '{' + declarations.map((d) => d + ' !important;').join('') + '}';
}

export function cardStyleText() {
  const rows = COMMENTARY.map((c) => c + ' li');
  const rowTime = CARD_ROW_TIME_SELECTOR;
  const rowText = CARD_ROW_TEXT_SELECTOR;
  const flat = ['display:block', 'position:static', 'float:none', 'width:auto', 'min-width:0', 'max-width:100%',
    'height:auto', 'min-height:0', 'max-height:none', 'margin:0', 'padding:0', 'transform:none', 'inset:auto',
    'background:transparent', 'background-image:none', 'border:0', 'box-shadow:none', 'flex:0 0 auto'];
  return [
    guardStyleText(),
    cssRule('*', ['font-family:' + CARD_FONT, 'scrollbar-width:none']),
    cssRule('*::-webkit-scrollbar', ['display:none', 'width:0', 'height:0']),
    cssRule('.__iso_anc', flat),
    cssRule('.__iso_top', ['position:static', 'float:none', 'transform:none', 'inset:auto', 'border:0', 'box-shadow:none']),
    cssRule('#__iso_card', ['display:flex', 'flex-direction:column', 'align-items:stretch', 'width:fit-content', 'min-width:0',
      'max-width:480px', 'text-align:left', 'border:0', 'box-shadow:none']),
    cssRule('#__iso_scorerow', ['display:flex', 'flex-direction:row', 'align-items:baseline', 'gap:10px', 'margin-top:12px']),
    cssRule('#__iso_teamrow', ['display:flex', 'flex-direction:row', 'align-items:baseline', 'gap:6px', 'flex-wrap:wrap',
      'margin-top:3px']),
    cssRule('#__iso_vs', ['color:#6b7a99', 'font-weight:600', 'font-size:12px']),
    // The card shows the commentary whatever tab the page has switched to.
    cssRule(COMMENTARY.join(','), ['display:block', 'background:transparent', 'margin:0', 'width:100%', 'height:auto',
      'min-height:0', 'max-height:none', 'flex:0 0 auto']),
    cssRule(selectorList(COMMENTARY, [' ul']), ['list-style:none', 'margin:0', 'padding:0']),
    // The list lays its rows out as a column of flex items rather than in block flow. Each row is a
    // flex container, and WebKit lays out again every such row of a block-flow list whenever one
    // row changes (a 3 MB list: about 300 ms of layout per change); the items of a flex column are
    // laid out again only when they changed themselves. Layout and style containment make the list
    // a boundary of layout: rows that come in, change or move lay out the list and what is inside it,
    // not the card and the document around it again item by item. No paint containment: a zoomed
    // newest row may draw past the list's box.
    cssRule(COMMENTARY.map((c) => c + ' ul:not(' + c + ' li ul)').join(','),
      ['display:flex', 'flex-direction:column', 'contain:layout style']),
    // The row's own colour is the text colour too: some rows carry their text without a text element.
    cssRule(rows.join(','), ['display:flex', 'flex-direction:row', 'align-items:center', 'justify-content:flex-start',
      'gap:6px', 'padding:2px 0', 'background:transparent', 'border:0', 'box-shadow:none', 'text-align:left',
      'color:#e8e8ed', 'font-size:13px', 'font-weight:500']),
    cssRule(selectorList(rows, [' > *']), ['margin:0', 'min-width:0', 'overflow-wrap:anywhere']),
    cssRule(rowTime, ['color:#ffca18', 'font-weight:600', 'font-size:13px', 'width:auto', 'max-width:max-content',
      'margin:0', 'padding:0', 'flex:0 0 auto', 'white-space:nowrap']),
    cssRule(rowText, ['color:#e8e8ed', 'font-size:13px', 'font-weight:500', 'text-align:left']),
    cssRule([rowTime, rowText].join(',').split(',').map((s) => s + ' *').concat(TEAMS.map((t) => t + ' *')).join(','),
      ['font-size:inherit', 'color:inherit', 'font-weight:inherit']),
    cssRule(ROW_ICON_SELECTOR, ['flex:0 0 auto']),
    cssRule(ROW_ICON_SIZE_SELECTOR, ['width:18px', 'height:18px']),
    cssRule(ROW_IMAGE_SELECTOR, ['width:18px', 'height:18px', 'object-fit:contain']),
    cssRule(TEAMS.join(','), ['display:inline-block', 'color:#b0b0b8', 'font-weight:600', 'font-size:13px', 'line-height:1.3',
      'text-align:left', 'background:transparent', 'width:auto', 'float:none', 'border:0', 'box-shadow:none', 'outline:0',
      'padding:0']),
    cssRule(selectorList(TEAMS, ['::before', '::after']), ['content:none', 'display:none']),
    // The page's decorations drawn with pseudo-elements (a dot before each row, a rule under it, a
    // glyph around the time or the text, a live dot before the clock) would lie over the rows as
    // the card lays them out: the card draws none of them.
    cssRule(selectorList(DECORATED_PARTS, ['::before', '::after']), NO_DECORATION),
    cssRule('.topScore', ['display:inline-block', 'color:#ffffff', 'font-weight:700', 'font-size:20px', 'line-height:1.2',
      'margin:0', 'text-align:left', 'background:transparent', 'width:auto', 'float:none']),
    cssRule(CLOCK_SELECTOR, ['display:inline-block', 'color:#ffca18', 'font-weight:600', 'font-size:14px', 'margin:0']),
    '#stats_wrapper{display:none;flex-wrap:wrap !important;align-content:flex-start !important;gap:6px 12px !important;'
      + 'width:100% !important;margin-top:8px !important;overflow:hidden !important;background:transparent !important;'
      + 'border:0 !important;flex-direction:row !important;}',
    cssRule('#stats_wrapper,#stats_wrapper *', ['color:#ffffff', 'text-shadow:none']),
    cssRule('#stats_wrapper [data-stat],#stats_wrapper .stat-container,#stats_wrapper .stat-wrapper,#stats_wrapper span',
      ['border:0', 'background-color:transparent']),
    cssRule('#stats_wrapper .stat-label', ['display:none']),
    cssRule('#stats_wrapper [data-stat],#stats_wrapper .stat-container,#stats_wrapper .stat-wrapper',
      ['display:flex', 'flex-direction:row', 'align-items:center']),
    cssRule('#stats_wrapper .stat-wrapper', ['justify-content:center', 'gap:5px']),
    cssRule('#stats_wrapper .home,#stats_wrapper .away', ['color:#ffffff', 'font-weight:700', 'font-size:12px',
      'min-width:11px', 'text-align:center']),
    cssRule('#stats_wrapper .img', ['width:15px', 'height:15px', 'background-size:contain', 'background-repeat:no-repeat',
      'background-position:center']),
  ].join('\n');
}

// The rule that takes the decorations off the kinds of elements inside the rows given as selectors
// (tag and classes); empty for none.
export function decorationRules(kinds) {
  if (kinds.length === 0) return '';
  const inRows = COMMENTARY.flatMap((c) => kinds.map((k) => c + ' li ' + k));
  return cssRule(selectorList(inRows, ['::before', '::after']), NO_DECORATION);
}
