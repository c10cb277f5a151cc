// The event keys: one name per match event for its colour, its sound, its icon
// and its row in the settings. This module is the only copy of the table; the
// game window, the games panel and the overlay page all read it from here.
import { ownEntries, ownValue } from './own.mjs';

// One row of the settings' event list.
export function eventConfigRow(key, en, pt, es, defaultColour, fallbackLabel = en) {
  return Object.freeze({
    key,
    label: fallbackLabel,
    names: Object.freeze({ en, pt, es }),
    hasColour: defaultColour !== null,
    defaultColour,
  });
}

// The 23 rows of the settings' event list, in list order: 20 with a colour and
// a sound, the last three (odds-feed states) with a sound only. `label` is the
// name shown for a language whose texts lack the key.
export const EVENT_CONFIG = Object.freeze([
  eventConfigRow('msg_goal', 'Goal', 'Golo', 'Gol', '#33FFFF'),
  eventConfigRow('msg_corner', 'Corner', 'Canto', 'Corner', '#10b981'),
  eventConfigRow('msg_penalty', 'Penalty', 'Penálti', 'Penal', '#FF3333'),
  eventConfigRow('msg_penaltymissed', 'Penalty missed', 'Penálti falhado', 'Penal fallado', '#FF3333'),
  eventConfigRow('msg_possiblepenalty', 'Possible penalty', 'Possível penálti', 'Posible penal', '#FF8C00'),
  eventConfigRow('msg_redcard', 'Red card', 'Cartão vermelho', 'Tarjeta roja', '#FF0000'),
  eventConfigRow('msg_yellowcard', 'Yellow card', 'Cartão amarelo', 'Tarjeta amarilla', '#FFCA18'),
  eventConfigRow('msg_dangerousfreekick', 'Dangerous Free Kick', 'Livre perigoso', 'Tiro libre peligroso', '#FF5733'),
  eventConfigRow('msg_freekick', 'Free kick', 'Livre direto', 'Tiro libre', '#FF5733'),
  eventConfigRow('msg_homedanger', 'Dangerous attack', 'Ataque perigoso', 'Ataque peligroso', '#FF5733'),
  eventConfigRow('msg_shotontarget', 'Shot on target', 'Remate à baliza', 'Remate a puerta', '#00143c'),
  eventConfigRow('msg_shotofftarget', 'Shot off target', 'Remate fora', 'Remate fuera', '#00143c'),
  eventConfigRow('msg_shotblocked', 'Blocked shot', 'Remate bloqueado', 'Tiro bloqueado', '#00143c'),
  eventConfigRow('msg_shotwoodwork', 'Shot on woodwork', 'Remate ao ferro', 'Tiro al palo', '#0495E3'),
  eventConfigRow('msg_substitution', 'Substitution', 'Substituição', 'Sustitución', '#00143c'),
  eventConfigRow('msg_goalkick', 'Goal kick', 'Pontapé de baliza', 'Saque de meta', '#00143c'),
  eventConfigRow('msg_throwin', 'Throw in', 'Lançamento', 'Saque de banda', '#00143c'),
  eventConfigRow('msg_homeattack', 'Attack', 'Ataque', 'Ataque', '#00143c'),
  eventConfigRow('msg_ballsafe', 'Clearance', 'Desarme / Bola segura', 'Despeje / Bola segura', '#00143c'),
  eventConfigRow('msg_whistle', 'Half / Full time', 'Apito / Intervalo / Final', 'Silbato / Medio tiempo / Final', '#00143c', 'Half Time / Full time'),
  eventConfigRow('rt', 'Stoppage Time', 'Tempo de desconto', 'Tiempo añadido', null),
  eventConfigRow('var_active', 'VAR', 'VAR', 'VAR', null),
  eventConfigRow('suspended', 'Market suspended', 'Mercado suspenso', 'Mercado suspendido', null),
]);

// Every event key of a commentary row (the 26 icon stems and the possible
// penalty, which is recognised from the text and has no icon).
export const COMMENT_EVENT_KEYS = Object.freeze([
  'msg_goal', 'msg_corner', 'msg_penalty', 'msg_penaltymissed', 'msg_possiblepenalty', 'msg_redcard',
  'msg_yellowcard', 'msg_dangerousfreekick', 'msg_freekick', 'msg_homedanger', 'msg_awaydanger',
  'msg_shotontarget', 'msg_shotofftarget', 'msg_shotblocked', 'msg_shotwoodwork', 'msg_substitution',
  'msg_goalkick', 'msg_throwin', 'msg_homeattack', 'msg_awayattack', 'msg_ballsafe', 'msg_homesafe',
  'msg_awaysafe', 'msg_whistle', 'msg_kickoff', 'msg_start1sthalf', 'msg_commentary',
]);

// Keys of the odds-feed states: no icon, a sound only.
export const ODDS_STATE_KEYS = Object.freeze(['rt', 'var_active', 'suspended']);

// The no-colour value: while the newest event has it, the window is transparent.
export const NO_COLOUR_VALUE = '#00143c';

// Away keys that take the colour and the sound of their home key.
export const AWAY_MIRRORS = Object.freeze([
  Object.freeze(['msg_homedanger', 'msg_awaydanger']),
  Object.freeze(['msg_homeattack', 'msg_awayattack']),
]);

// Older key names that earlier settings files may hold, with the key each stands for.
export const OLDER_EVENT_NAMES = Object.freeze([
  ['goal', 'msg_goal'], ['corner', 'msg_corner'], ['penalty', 'msg_penalty'],
  ['red_card', 'msg_redcard'], ['yellow_card', 'msg_yellowcard'], ['dangerous_attack', 'msg_homedanger'],
  ['dangerous_free_kick', 'msg_dangerousfreekick'], ['free_kick', 'msg_freekick'],
  ['shot_on_target', 'msg_shotontarget'], ['shot_off_target', 'msg_shotofftarget'],
  ['blocked_shot', 'msg_shotblocked'], ['substitution', 'msg_substitution'], ['goal_kick', 'msg_goalkick'],
  ['throw_in', 'msg_throwin'], ['attack', 'msg_homeattack'], ['clearance', 'msg_ballsafe'],
  ['half_time', 'msg_whistle'], ['full_time', 'msg_whistle'], ['possession_middle', 'msg_ballsafe'],
].map((pair) => Object.freeze(pair)));

// The event key of a name found in a stored map: an older name is translated,
// any other name is taken as a key already.
export function eventKeyOfStoredName(name) {
  for (const [older, key] of OLDER_EVENT_NAMES) if (older === name) return key;
  return name;
}

// The older name that the settings panel falls back to for one of its row
// keys (half_time for the whistle); null for a key without one.
export function panelOlderNameOf(key) {
  if (key === 'msg_whistle') return 'half_time';
  for (const [older, k] of OLDER_EVENT_NAMES) {
    if (k === key && older !== 'full_time' && older !== 'possession_middle') return older;
  }
  return null;
}

// The value that the settings panel restores into an event row from a stored
// map: the entry under the key; when that is missing or empty, the entry under
// the key's older name; undefined when neither exists.
export function panelStoredEventValue(stored, key) {
  const own = ownValue(stored, key);
  if (own !== undefined && own !== null && own !== '') return own;
  const older = panelOlderNameOf(key);
  const old = older === null ? undefined : ownValue(stored, older);
  return old === null ? undefined : old;
}

// Apply the away mirror to a Map of key -> value: an away key takes the value
// of its home key whenever the home key has a non-empty value.
export function mirrorAwayEventKeys(map) {
  const out = new Map(map);
  for (const [home, away] of AWAY_MIRRORS) {
    const v = out.get(home);
    if (typeof v === 'string' && v !== '') out.set(away, v);
  }
  return out;
}

// The 14 event colours that the game window starts with, before it has read
// the settings.
export const CARD_EVENT_COLOUR_PAIRS = Object.freeze([
  ['msg_goal', '#33FFFF'], ['msg_corner', '#10b981'], ['msg_penalty', '#FF3333'],
  ['msg_redcard', '#FF0000'], ['msg_yellowcard', '#FFCA18'], ['msg_dangerousfreekick', '#FF5733'],
  ['msg_freekick', '#FF5733'], ['msg_homedanger', '#FF5733'], ['msg_awaydanger', '#FF5733'],
  ['msg_shotontarget', '#0495E3'], ['msg_shotwoodwork', '#0495E3'], ['msg_penaltymissed', '#FF3333'],
  ['msg_var', '#FD2954'], ['msg_possiblepenalty', '#FF8C00'],
].map((pair) => Object.freeze(pair)));

// A fresh event colour table of the game window (key -> colour).
export function cardEventColourTable() {
  return new Map(CARD_EVENT_COLOUR_PAIRS);
}

// The game window's reading of a stored `event_colors` map into its colour
// table: every entry in stored order sets the colour of its key (older names
// translated); only non-empty texts replace; entries are never removed; then
// the away keys follow the home keys. Answers a new Map.
export function mergeStoredEventColours(table, stored) {
  const out = new Map(table);
  for (const [name, value] of ownEntries(stored)) {
    if (typeof value !== 'string' || value === '') continue;
    out.set(eventKeyOfStoredName(name), value);
  }
  return mirrorAwayEventKeys(out);
}

// The game window's reading of a stored `sound_selections` map: a new map from
// its entries (older names translated, a later entry winning), then the away
// keys follow the home keys. Only text values can name a sound.
export function readStoredSoundSelections(stored) {
  const out = new Map();
  for (const [name, value] of ownEntries(stored)) {
    if (typeof value !== 'string') continue;
    out.set(eventKeyOfStoredName(name), value);
  }
  return mirrorAwayEventKeys(out);
}
