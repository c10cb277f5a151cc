// Colour themes of the game windows: each sets the thirteen display colours
// of the settings in one step. The theme itself is not stored; the panel
// derives it from the colours.

// The thirteen colour rows, in theme column order: [well id, settings key, default].
export const THEME_COLOUR_ROWS = Object.freeze([
  ['settingTeamsColor', 'overlay_teams_color', '#b0b0b8'],
  ['settingClockColor', 'overlay_clock_color', '#ffca18'],
  ['settingScoreColor', 'overlay_score_color', '#ffffff'],
  ['settingCommentaryColor', 'overlay_commentary_color', '#e8e8ed'],
  ['settingCommentaryTimeColor', 'overlay_commentary_time_color', '#ffca18'],
  ['settingOddsMatchColor', 'overlay_odds_match_color', '#b0b0b8'],
  ['settingOddsWhColor', 'overlay_odds_wh_color', '#b0b0b8'],
  ['settingOddsHtColor', 'overlay_odds_ht_color', '#b0b0b8'],
  ['settingOddsFtUColor', 'overlay_odds_ft_u_color', '#b0b0b8'],
  ['settingOddsHtUColor', 'overlay_odds_ht_u_color', '#b0b0b8'],
  ['settingOddsFairColor', 'overlay_odds_fair_color', '#7dd3fc'],
  ['settingSuspBorderColor', 'overlay_susp_border_color', '#ff5a5a'],
  ['settingOddsNgColor', 'overlay_odds_ng_color', '#c084fc'],
].map((row) => Object.freeze(row)));

// The themes in select order, each with its label and its 13 colours.
export const COLOR_THEMES = Object.freeze([
  ['default', 'Default', '#b0b0b8 #ffca18 #ffffff #e8e8ed #ffca18 #b0b0b8 #b0b0b8 #b0b0b8 #b0b0b8 #b0b0b8 #7dd3fc #ff5a5a #c084fc'],
  ['contrast', 'High contrast', '#ffffff #ffff00 #ffffff #ffffff #ffff00 #ffffff #00e5ff #ffffff #ffffff #ffffff #00e5ff #ff3030 #ff66ff'],
  ['ocean', 'Ocean', '#9ec9e8 #4fd1c5 #e6f6ff #cfe8f7 #4fd1c5 #8ab4d6 #63b3ed #81c7d4 #7fb3d5 #7fb3d5 #a5f3fc #f56565 #b794f4'],
  ['neon', 'Neon', '#39ff14 #ff2bd6 #ffffff #e0e0ff #ff2bd6 #00f0ff #faff00 #00f0ff #39ff14 #39ff14 #ff9f1c #ff0040 #bf5fff'],
  ['sunset', 'Sunset', '#f5c6a5 #ff8c42 #fff4e6 #f8e1cc #ff8c42 #e8b08a #ffb347 #e8b08a #d9a07a #d9a07a #ffd28a #ff4d4d #ff7eb6'],
  ['mono', 'Grey', '#c8c8cc #e0e0e0 #ffffff #d4d4d8 #a1a1aa #c8c8cc #c8c8cc #c8c8cc #c8c8cc #c8c8cc #9ca3af #f87171 #d4d4d8'],
].map(([name, label, colours]) => Object.freeze({ name, label, colours: Object.freeze(colours.split(' ')) })));

// The seventh option of the theme select, shown when no theme matches.
export const CUSTOM_THEME = 'custom';

// A colour row's text as the theme comparison reads it: trimmed, lower-cased,
// with "#" put in front when missing.
export function themeColourText(text) {
  const t = String(text ?? '').trim().toLowerCase();
  return t.startsWith('#') ? t : '#' + t;
}

// The theme that the 13 colour texts (in row order) equal, else "custom".
export function themeOfColours(texts) {
  if (!Array.isArray(texts) || texts.length !== THEME_COLOUR_ROWS.length) return CUSTOM_THEME;
  const current = texts.map(themeColourText);
  const theme = COLOR_THEMES.find((t) => t.colours.every((c, i) => c === current[i]));
  return theme ? theme.name : CUSTOM_THEME;
}

// The 13 colours of a theme, or null for an unknown name.
export function themeColours(name) {
  const theme = COLOR_THEMES.find((t) => t.name === name);
  return theme ? theme.colours.slice() : null;
}
