// The card's style sheet: what no rule of the page may change of the card (pin-style.js), the root
// and the body and what the page must not draw beside the card (guard-style.js), the card's own
// elements around it (frame-style.js), the odds bar (odds-style.js), and here how the card lays out
// and draws what it keeps. Every declaration carries priority important.
//
// In the program the whole sheet is a user-level style sheet of the game window (tools/bundle.mjs
// writes it with the card's font as `card-style.css`), which the engine ranks above every declaration
// of the page, its `!important` rules, inline styles and animations included. The card's own later
// sheets (card-sheets.js) follow it at the same level. What the card changes as it goes on one of its
// own elements or of what it keeps, a property that this sheet leaves alone carries in that
// element's style (the list's height, the order of the card's blocks, the backdrop's colour); where
// this sheet sets a property, the card switches it by an attribute of the card's root that a rule
// here reads (the statistics shown, the card's width, the parts shown).
//
// The rules reach the card's elements by the ids and classes they carry, which a page may give its
// own elements too: such an element is drawn only where the card shows it (inside what it keeps,
// where the pins hold it in place), and the rules that show or lift an element reach only the card's
// own elements by where they stand.
import { CARD_ROW_TEXT_SELECTOR, CARD_ROW_TIME_SELECTOR } from '../../lib/card-settings.mjs';
import { oddsStyleText } from '../odds/odds-style.js';
import { cardFontFaces } from './card-font.js';
import { cssRule, selectorList } from './css-rule.js';
import { curtainStyleText } from './curtain-style.js';
import { frameStyleText } from './frame-style.js';
import { guardStyleText } from './guard-style.js';
import { pinStyleText } from './pin-style.js';
import { CLOCK_SELECTOR } from './page.js';
import { ROW_WAIT_ATTRIBUTE } from './row-intake.js';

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

// The attributes of the card's root by which the card switches what its rules set: the statistics
// shown, the card as wide as the window, the team names, the score and the clock hidden, the "v"
// between the team names shown (when the score is not).
export const CARD_SWITCHES = Object.freeze({ stats: 'data-stats', wide: 'data-wide', noTeams: 'data-no-teams',
  noScore: 'data-no-score', noClock: 'data-no-clock', vs: 'data-vs' });
// The attribute that marks an element of the page's that the card does not show inside what it keeps.
export const NOT_SHOWN_ATTRIBUTE = 'data-iso-not-shown';
// The kinds of elements that are never part of a commentary row's text and icon.
const ROW_FOREIGN_TAGS = ['select', 'input', 'textarea', 'button', 'iframe', 'object', 'embed', 'video', 'audio', 'dialog', 'form'];

// The card's style sheet; `fontFaces` are the @font-face rules of the card's font (card-font.js),
// where the sheet can carry them.
export function cardStyleText({ fontFaces = [] } = {}) {
  const rows = COMMENTARY.map((c) => c + ' li');
  const rowTime = CARD_ROW_TIME_SELECTOR;
  const rowText = CARD_ROW_TEXT_SELECTOR;
  const card = '#__iso_card';
  const on = (name) => card + '[' + CARD_SWITCHES[name] + ']';
  const flat = ['display:block', 'position:static', 'float:none', 'width:auto', 'min-width:0', 'max-width:100%',
    'height:auto', 'min-height:0', 'max-height:none', 'margin:0', 'padding:0', 'transform:none', 'inset:auto',
    'background:transparent', 'background-image:none', 'border:0', 'box-shadow:none', 'flex:0 0 auto'];
  return [
    cardFontFaces(fontFaces),
    curtainStyleText(),
    guardStyleText(),
    frameStyleText(),
    pinStyleText(),
    // No scroll bars in the card (its font and `scrollbar-width` are pinned with the rest: pin-style.js).
    cssRule(selectorList(['#__iso_card', '#__iso_card *'], ['::-webkit-scrollbar']), ['display:none', 'width:0', 'height:0']),
    cssRule('.__iso_anc', flat),
    cssRule('.__iso_top', ['position:static', 'float:none', 'transform:none', 'inset:auto', 'border:0', 'box-shadow:none']),
    cssRule(card, ['display:flex', 'flex-direction:column', 'align-items:stretch', 'width:fit-content', 'min-width:0',
      'max-width:480px', 'height:auto', 'margin:0', 'padding:0', 'text-align:left', 'background:transparent', 'border:0',
      'box-shadow:none']),
    cssRule(on('wide'), ['width:100%', 'max-width:none']),
    cssRule('#__iso_scorerow', ['display:flex', 'flex-direction:row', 'align-items:baseline', 'gap:10px', 'margin-top:12px']),
    cssRule('#__iso_teamrow', ['display:flex', 'flex-direction:row', 'align-items:baseline', 'gap:6px', 'flex-wrap:wrap',
      'margin-top:3px']),
    cssRule('#__iso_vs', ['color:#6b7a99', 'font-weight:600', 'font-size:12px', 'display:none']),
    cssRule(on('vs') + ' #__iso_vs', ['display:inline']),
    cssRule('#__iso_added', ['font-weight:600', 'font-size:13px', 'margin-left:auto', 'white-space:nowrap', 'cursor:pointer']),
    // The card shows the commentary whatever tab the page has switched to; its height is the card's
    // to set (card.js), in the container's style.
    cssRule(COMMENTARY.join(','), ['display:block', 'background:transparent', 'margin:0', 'width:100%', 'height:auto',
      'min-height:0', 'flex:0 0 auto']),
    cssRule(COMMENTARY.map((c) => card + ' ' + c).join(','), ['overflow-y:auto', 'overscroll-behavior:contain']),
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
    // Rows waiting to come into the card's layout (row-intake.js).
    cssRule(card + ' li[' + ROW_WAIT_ATTRIBUTE + ']', ['display:none']),
    cssRule(selectorList(rows, [' > *']), ['margin:0', 'min-width:0', 'overflow-wrap:anywhere']),
    cssRule(rowTime, ['color:#ffca18', 'font-weight:600', 'font-size:13px', 'width:auto', 'max-width:max-content',
      'margin:0', 'padding:0', 'flex:0 0 auto', 'white-space:nowrap', 'background-image:none']),
    cssRule(rowText, ['color:#e8e8ed', 'font-size:13px', 'font-weight:500', 'text-align:left', 'background-image:none']),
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
    // The parts that the settings hide.
    cssRule(TEAMS.map((t) => on('noTeams') + ' ' + t).concat([on('noScore') + ' .topScore', on('noClock') + ' ' + CLOCK_SELECTOR])
      .join(','), ['display:none']),
    cssRule('#stats_wrapper', ['display:none', 'flex-wrap:wrap', 'align-content:flex-start', 'gap:6px 12px', 'width:100%',
      'margin-top:8px', 'overflow:hidden', 'background:transparent', 'border:0', 'flex-direction:row']),
    cssRule(on('stats') + ' > #stats_wrapper', ['display:flex']),
    cssRule('#stats_wrapper,#stats_wrapper *', ['color:#ffffff', 'text-shadow:none']),
    cssRule('#stats_wrapper [data-stat],#stats_wrapper .stat-container,#stats_wrapper .stat-wrapper,#stats_wrapper span',
      ['border:0', 'background-color:transparent']),
    cssRule('#stats_wrapper .stat-label', ['display:none']),
    cssRule('#stats_wrapper .stat-container,#stats_wrapper .stat-wrapper', ['display:flex', 'flex-direction:row',
      'align-items:center']),
    // The page's own statistics give way to the card's (stats.js).
    cssRule('#stats_wrapper [data-stat]', ['display:none']),
    cssRule('#stats_wrapper .stat-wrapper', ['justify-content:center', 'gap:5px']),
    cssRule('#stats_wrapper .home,#stats_wrapper .away', ['color:#ffffff', 'font-weight:700', 'font-size:12px',
      'min-width:11px', 'text-align:center']),
    cssRule('#stats_wrapper .img', ['width:15px', 'height:15px', 'background-size:contain', 'background-repeat:no-repeat',
      'background-position:center']),
    // The card's buttons of the statistics' time windows, the selected one lit.
    cssRule(card + ' #__iso_statwin > button', ['appearance:none', 'border-radius:999px', 'padding:2px 7px', 'margin:0',
      'font-weight:600', 'font-size:11px', 'cursor:pointer', 'line-height:1.3', 'border:1px solid #2a2a38',
      'background-color:#12121a', 'color:#9a9aab']),
    cssRule(card + ' #__iso_statwin > button[data-selected]', ['border-color:transparent', 'background-color:#00d4aa40',
      'color:#e8e8ed']),
    oddsStyleText(),
    // What the page puts inside what the card keeps and the card does not show (hidden-parts.js):
    // the selector weighs more than any of the card's rules that show an element (the weight of four
    // ids that no element carries together).
    cssRule('[' + NOT_SHOWN_ATTRIBUTE + ']:not(#__iso_a#__iso_b#__iso_c#__iso_d)', ['display:none']),
    // A row shows the page's text and icon: a control or an embedded frame or medium that the page
    // puts into a row draws nothing and takes no input there either.
    cssRule(selectorList(rows.map((row) => row + ' :is(' + ROW_FOREIGN_TAGS.join(',') + ')'), [':not(#__iso_a#__iso_b#__iso_c#__iso_d)']),
      ['display:none']),
  ].join('\n');
}

// The rule that takes the decorations off the kinds of elements inside the rows given as selectors
// (tag and classes); empty for none.
export function decorationRules(kinds) {
  if (kinds.length === 0) return '';
  const inRows = COMMENTARY.flatMap((c) => kinds.map((k) => c + ' li ' + k));
  return cssRule(selectorList(inRows, ['::before', '::after']), NO_DECORATION);
}
