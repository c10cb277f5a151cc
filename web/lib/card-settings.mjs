// The game window card's reading of the settings record, re-read every 1.5 s.
// readCardSettings turns the record into the card's state; cardUserStyleText
// builds the user style sheet from it, with every colour and number checked
// before it becomes CSS text.
import { addedTimeGap } from './added-time.mjs';
import { checkedColour } from './colours.mjs';
import { cardEventColourTable, mergeStoredEventColours, readStoredSoundSelections } from './event-keys.mjs';
import { clampNumber, isFiniteNumber, isPlainObject, ownEntries, ownValue } from './own.mjs';
import { normalizeSectionOrder } from './section-order.mjs';

// The card's state before any settings were read.
export function cardSettingsDefaults() {
  return {
    lines: 10,
    opacity: 1,
    autoHeight: false,
    autoWidth: true,
    latestScale: 1,
    addedGap: addedTimeGap(undefined),
    statsShown: undefined,
    statsHidden: {},
    eventColours: cardEventColourTable(),
    eventColourOpacity: undefined,
    teamSensitive: false,
    outward: false,
    soundsEnabled: true,
    masterVolume: 1,
    soundSelections: null,
    showTeams: true,
    showScore: true,
    showClock: true,
    oddsColours: null,
    oddsPrefs: null,
    iconType: 'svg',
    sectionOrder: null,
  };
}

// Keys of the odds colours handed to the odds bar, with their settings keys.
export const CARD_ODDS_COLOUR_KEYS = Object.freeze([
  ['match', 'overlay_odds_match_color'], ['wh', 'overlay_odds_wh_color'], ['ht', 'overlay_odds_ht_color'],
  ['ftu', 'overlay_odds_ft_u_color'], ['htu', 'overlay_odds_ht_u_color'], ['fair', 'overlay_odds_fair_color'],
  ['susp', 'overlay_susp_border_color'], ['ng', 'overlay_odds_ng_color'],
]);

// The icon format asked for: "png" only for exactly "png", else "svg".
export function iconFormatOf(value) {
  return value === 'png' ? 'png' : 'svg';
}

// The entries of a stored `event_colors` map whose value is a hex colour, in stored order, each in
// its "#" form. An entry with any other value is skipped, so it neither paints nor replaces the
// colour the card already has.
export function checkedEventColours(stored) {
  const out = new Map();
  for (const [name, value] of ownEntries(stored)) {
    const colour = checkedColour(value, null);
    if (colour !== null) out.set(name, colour);
  }
  return out;
}

// A new card state from a settings record and the current state. A key is
// used only when its value has the expected type, otherwise the current value
// stays; a record that is not an object changes nothing. `statsShown` is the
// stored shown state of this window's slot, or undefined when the record has
// none (the card then keeps its own).
export function readCardSettings(record, current = cardSettingsDefaults(), slotId = null) {
  if (!isPlainObject(record)) return current;
  const s = { ...current, statsShown: undefined };
  const r = (key) => ownValue(record, key);
  if (isFiniteNumber(r('overlay_lines'))) s.lines = clampNumber(r('overlay_lines'), 3, 50);
  if (isFiniteNumber(r('iso_bg_opacity'))) s.opacity = clampNumber(r('iso_bg_opacity'), 0, 1);
  if (typeof r('iso_auto_height') === 'boolean') s.autoHeight = r('iso_auto_height');
  if (typeof r('iso_auto_width') === 'boolean') s.autoWidth = r('iso_auto_width');
  if (isFiniteNumber(r('overlay_latest_scale'))) s.latestScale = r('overlay_latest_scale');
  if (isFiniteNumber(r('overlay_added_time_gap_seconds'))) s.addedGap = addedTimeGap(r('overlay_added_time_gap_seconds'));
  const bySlot = r('commentary_show_stats_by_slot');
  if (slotId !== null && slotId !== undefined && isPlainObject(bySlot)) {
    const entry = ownValue(bySlot, String(slotId));
    if (typeof entry === 'boolean') s.statsShown = entry;
  }
  if (isPlainObject(r('commentary_stats_hidden'))) s.statsHidden = r('commentary_stats_hidden');
  if (isPlainObject(r('event_colors'))) {
    s.eventColours = mergeStoredEventColours(current.eventColours ?? cardEventColourTable(), checkedEventColours(r('event_colors')));
  }
  if (isFiniteNumber(r('event_color_opacity'))) s.eventColourOpacity = r('event_color_opacity');
  s.teamSensitive = r('commentary_team_sensitive') === true;
  s.outward = r('commentary_outward') === true;
  s.soundsEnabled = r('enabled_sounds') !== false;
  s.masterVolume = isFiniteNumber(r('master_volume')) ? r('master_volume') : 1;
  if (isPlainObject(r('sound_selections'))) s.soundSelections = readStoredSoundSelections(r('sound_selections'));
  s.showTeams = r('overlay_show_teams') !== false;
  s.showScore = r('overlay_show_score') !== false;
  s.showClock = r('overlay_show_clock') !== false;
  s.oddsColours = {};
  for (const [member, key] of CARD_ODDS_COLOUR_KEYS) {
    const v = r(key);
    s.oddsColours[member] = v === undefined ? null : v;
  }
  s.oddsPrefs = isPlainObject(r('commentary_odds_preferences')) ? r('commentary_odds_preferences') : null;
  s.iconType = iconFormatOf(r('icon_type'));
  s.sectionOrder = normalizeSectionOrder(r('overlay_section_order'));
  return s;
}

// Selectors of the user style sheet.
export const CARD_ROW_TEXT_SELECTOR = "#box_commentaries .comment_data,#box_commentaries [class*='data'],.commentary-content [class*='data']";
export const CARD_ROW_TIME_SELECTOR = "#box_commentaries .time,#box_commentaries [class*='time'],.commentary-content [class*='time']";
export const CARD_TEAMS_SELECTOR = '.teamNameWrapperA,.teamNameWrapperB,.teamNameWrapperA *,.teamNameWrapperB *';
export const CARD_CLOCK_SELECTOR = "span[data-push='clock']";

// The user style sheet's text from a settings record, every declaration with
// priority important, rules in a fixed order. Sizes are used only when they
// are finite numbers and colours only when they are hex colours, so no
// setting can carry other CSS into the page.
export function cardUserStyleText(record) {
  const rec = isPlainObject(record) ? record : {};
  const rules = [];
  const size = (key) => (isFiniteNumber(ownValue(rec, key)) ? ownValue(rec, key) : null);
  const colour = (key) => checkedColour(ownValue(rec, key), null);
  const add = (selector, declarations) => rules.push(selector + '{' + declarations.map((d) => d + ' !important;').join('') + '}');
  const fontSize = (key, selector) => {
    const v = size(key);
    if (v !== null) add(selector, ['font-size:' + v + 'px']);
  };
  fontSize('overlay_commentary_size', CARD_ROW_TEXT_SELECTOR);
  fontSize('overlay_time_size', CARD_ROW_TIME_SELECTOR);
  fontSize('overlay_teams_size', CARD_TEAMS_SELECTOR);
  fontSize('overlay_score_size', '.topScore');
  fontSize('overlay_clock_size', CARD_CLOCK_SELECTOR);
  fontSize('overlay_added_size', '#__iso_added');
  const icon = size('overlay_icon_size');
  if (icon !== null) {
    add("#box_commentaries [class*='icon']", ['width:' + icon + 'px', 'height:' + icon + 'px', 'background-size:contain', 'background-repeat:no-repeat', 'background-position:center']);
    add("#box_commentaries [class*='icon'] img,#box_commentaries li img,.commentary-content li img,#stats_wrapper .img", ['width:' + icon + 'px', 'height:' + icon + 'px']);
  }
  fontSize('overlay_odds_size', '#__odds_bar,#__odds_bar span');
  const textColour = (key, selector) => {
    const v = colour(key);
    if (v !== null) add(selector, ['color:' + v]);
  };
  textColour('overlay_teams_color', CARD_TEAMS_SELECTOR);
  textColour('overlay_clock_color', CARD_CLOCK_SELECTOR);
  textColour('overlay_score_color', '.topScore');
  textColour('overlay_commentary_color', CARD_ROW_TEXT_SELECTOR);
  textColour('overlay_commentary_time_color', CARD_ROW_TIME_SELECTOR);
  const spacing = size('overlay_comment_spacing');
  if (spacing !== null) add('#box_commentaries li,.commentary-content li', ['margin-bottom:' + Math.max(0, spacing) + 'px']);
  return rules.join('\n');
}

// Values of the settings popover's controls as the card stores them.
export function popoverLinesValue(input) {
  const n = parseInt(String(input ?? ''), 10);
  return Number.isNaN(n) ? 10 : n;
}
export function popoverOpacityValue(input) {
  const n = parseFloat(String(input ?? ''));
  return Number.isNaN(n) ? 1 : n / 100;
}
export function popoverLatestScaleValue(input) {
  const n = parseFloat(String(input ?? ''));
  return Number.isNaN(n) || n === 0 ? 1 : n / 100;
}

// "75%" for 0.75: the rounded percentage and "%".
export function percentText(fraction) {
  return Math.round(fraction * 100) + '%';
}
