// The odds bar of the game window's card, computed from one odds record of
// the feed: book prices, fair (de-vigged) prices, goals lines, badges and the
// suspension border. The page script draws the model that buildOddsBar
// answers; nothing here touches the page.
import { checkedColour } from './colours.mjs';
import { clampNumber, frozenTable, hasOwnEntry, isPlainObject } from './own.mjs';

export const ODDS_COLOUR_DEFAULTS = frozenTable({
  match: '#ffffff', fair: '#7dd3fc', wh: '#b0b0b8', ng: '#c084fc',
  ht: '#ffca18', ftu: '#22c55e', htu: '#22c55e', susp: '#ff5a5a',
});

// How long a suspension is held after the last record that carried it.
export const SUSP_HOLD_MS = 4000;

// Defaults of the row switches when a preferences object exists but lacks the key.
export const ODDS_ROW_SWITCH_DEFAULTS = frozenTable({
  bet365_match_odds: true, wh_match_odds: true, ng_show: false,
  bet365_ht_odds: false, bet365_under_ft: false, bet365_under_ht: false,
});

export const ODDS_BADGE_VAR = Object.freeze({ text: 'VAR', colour: '#ffca18' });
export const ODDS_BADGE_SUSPENDED = Object.freeze({ text: 'SUSPENDED', colour: '#ff5a5a' });
export const ODDS_BADGE_WAITING = Object.freeze({ text: 'Waiting for odds...', colour: '#8aa' });

// A usable price, or null. A price arrives as a number or as text; text is
// trimmed and its first comma read as a decimal point; empty text and text
// containing "suspend" (any case) are unusable; otherwise the leading decimal
// number, usable only when finite and greater than 1.
export function num(value) {
  if (value === null || value === undefined) return null;
  const text = String(value).trim().replace(',', '.');
  if (text === '' || text.toLowerCase().includes('suspend')) return null;
  const n = parseFloat(text);
  return Number.isFinite(n) && n > 1 ? n : null;
}

// A finite number with two decimals; anything else gives "".
export function fmt2(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value.toFixed(2) : '';
}

// Fair prices of a goals line (two-way, equal margin): {under, over, juice}
// or null when a price is unusable, the pair has no margin (a stale or
// mismatched pair), or a fair probability would not be positive.
export function devig2(over, under) {
  const o = num(over);
  const u = num(under);
  if (o === null || u === null) return null;
  const juice = 1 / o + 1 / u - 1;
  if (!(juice > 0)) return null;
  const du = 1 / u - juice / 2;
  const dov = 1 / o - juice / 2;
  if (!(du > 0) || !(dov > 0)) return null;
  return { under: 1 / du, over: 1 / dov, juice };
}

// Fair 1X2 prices (three-way, proportional): {home, draw, away, juice} or
// null. The equal-margin method is never used here: on a lopsided market it
// would remove the whole chance of the outsider.
export function devig3(home, draw, away) {
  const h = num(home);
  const d = num(draw);
  const a = num(away);
  if (h === null || d === null || a === null) return null;
  const sum = 1 / h + 1 / d + 1 / a;
  if (!(sum > 1)) return null;
  return { home: sum * h, draw: sum * d, away: sum * a, juice: sum - 1 };
}

// The juice note after a fair price: " ·5.6%" (mode "pct"), " ·5.6" ("num"),
// or null (mode "off", or no fair result).
export function juiceNote(juice, mode) {
  if (mode === 'off' || typeof juice !== 'number' || !Number.isFinite(juice)) return null;
  return ' ·' + (juice * 100).toFixed(1) + (mode === 'pct' ? '%' : '');
}

// Goals scored so far from the page's score text ("2 - 1" -> 3): white space
// removed, split at "-"; with exactly two parts the sum of their integer
// values (a part that is not a number counts 0); otherwise 0.
export function scoreGoals(score) {
  if (typeof score !== 'string') return 0;
  const parts = score.replace(/\s+/g, '').split('-');
  if (parts.length !== 2) return 0;
  return parts.reduce((sum, p) => {
    const n = parseInt(p, 10);
    return sum + (Number.isNaN(n) ? 0 : n);
  }, 0);
}

// The open goals lines of a market (`mg_val` / `hg_val`: an object, or the
// JSON text of one; key = the line as text, value = {over, under}): lines in
// ascending order, above the goals so far, with a usable under price, at most
// `limit` of them (3 when 0 or missing). Each is {line, under, over, fair}.
export function goalsRows(lines, score, limit) {
  try {
    let market = lines;
    if (market === null || market === undefined) return [];
    if (typeof market === 'string') market = JSON.parse(market);
    if (!isPlainObject(market)) return [];
    const goals = score ? scoreGoals(score) : 0;
    const max = limit || 3;
    const keys = Object.keys(market)
      .filter((k) => Number.isFinite(parseFloat(k)))
      .sort((a, b) => parseFloat(a) - parseFloat(b));
    const rows = [];
    for (const key of keys) {
      if (rows.length >= max) break;
      const value = market[key];
      if (!isPlainObject(value)) continue;
      if (!(parseFloat(key) > goals)) continue;
      const under = num(value.under);
      if (under === null) continue;
      rows.push({ line: key, under, over: num(value.over), fair: devig2(value.over, value.under) });
    }
    return rows;
  } catch {
    return [];
  }
}

// Pick one of a choice key's values, else its default.
export function oddsChoice(prefs, key, values, fallback) {
  const v = isPlainObject(prefs) ? prefs[key] : undefined;
  return values.includes(v) && hasOwnEntry(prefs, key) ? v : fallback;
}

// The odds preferences (`commentary_odds_preferences`, or null when never
// saved) resolved with their defaults. `show(key)` is the rule of the row
// switches: every switch on without a preferences object; with one, a missing
// key takes its default and a present key counts by its truth.
export function resolveOddsPrefs(prefs) {
  const has = isPlainObject(prefs);
  const p = has ? prefs : Object.create(null);
  const own = (key) => has && hasOwnEntry(p, key);
  const show = (key) => (!has ? true : own(key) ? Boolean(p[key]) : Boolean(ODDS_ROW_SWITCH_DEFAULTS[key]));
  let suspBorderPx = own('susp_border_px') && typeof p.susp_border_px === 'number' ? Math.trunc(p.susp_border_px) : NaN;
  if (!suspBorderPx) suspBorderPx = 3;
  const underCount = own('under_count') && typeof p.under_count === 'number' && Number.isFinite(p.under_count) && p.under_count !== 0
    ? p.under_count : 2;
  return {
    show,
    moFair: own('mo_fair') && Boolean(p.mo_fair),
    ngShow: own('ng_show') && Boolean(p.ng_show),
    suspBorder: own('susp_border') && Boolean(p.susp_border),
    suspBorderPx: clampNumber(suspBorderPx, 1, 15),
    underCount,
    oddsMode: oddsChoice(p, 'odds_mode', ['raw', 'fair', 'both'], 'raw'),
    goalsSide: oddsChoice(p, 'goals_side', ['under', 'over', 'both'], 'under'),
    oddsFx: oddsChoice(p, 'odds_fx', ['none', 'pop', 'shimmer', 'glow'], own('odds_pop') && p.odds_pop ? 'pop' : 'none'),
    labels: own('odds_labels') ? Boolean(p.odds_labels) : true,
    leadLine: own('lead_line') ? Boolean(p.lead_line) : own('next_goal') && Boolean(p.next_goal),
    juiceMode: oddsChoice(p, 'juice_mode', ['pct', 'num', 'off'], 'pct'),
  };
}

// The odds colours handed over by the card settings, each checked and
// replaced by its default when empty, absent or not a colour.
export function resolveOddsColours(colours) {
  const out = {};
  for (const key of Object.keys(ODDS_COLOUR_DEFAULTS)) {
    const v = isPlainObject(colours) && hasOwnEntry(colours, key) ? colours[key] : undefined;
    out[key] = checkedColour(v, ODDS_COLOUR_DEFAULTS[key]);
  }
  return out;
}

// One price cell: the cell's own label text, the price text, the key under
// which the price is remembered, an optional juice note and the change effect
// class ("__odds_pop" ...) when the price differs from the last redraw.
export function oddsCell(ctx, label, price, key, juice = null) {
  ctx.next.set(key, price);
  const moved = ctx.fx !== 'none' && ctx.prev.has(key) && ctx.prev.get(key) !== price;
  return { label, price, key, juice, fx: moved ? '__odds_' + ctx.fx : null };
}

// A row, or null when it has no cells. The row label shows only while labels are on.
export function oddsRow(ctx, label, colour, cells) {
  const list = cells.filter(Boolean);
  if (list.length === 0) return null;
  return { label: ctx.labels && label ? label : null, colour, cells: list };
}

// True when a 1X2 value has text to show.
export function oddsValuePresent(value) {
  return value !== null && value !== undefined && String(value) !== '';
}

// A book 1X2 row: drawn when one of the three values is non-empty; each cell
// shows its value's own text, or "-".
export function oddsTripleRow(ctx, label, colour, values, keys) {
  if (!values.some(oddsValuePresent)) return null;
  return oddsRow(ctx, label, colour, values.map((v, i) => oddsCell(ctx, '', oddsValuePresent(v) ? String(v) : '-', keys[i])));
}

// The rows of one goals block (full time: tag "ft"; half time: "ht").
export function goalsBlock(ctx, lines, score, tag, label, colour) {
  const o = ctx.options;
  const lead = tag === 'ft' && o.leadLine;
  const rows = goalsRows(lines, score, o.underCount + (lead ? 1 : 0));
  if (rows.length === 0) return [];
  const underWanted = o.goalsSide !== 'over';
  const overWanted = o.goalsSide !== 'under';
  const rawWanted = o.oddsMode !== 'fair';
  const fairWanted = o.oddsMode !== 'raw';
  const out = [];
  if (lead) {
    const r = rows.shift();
    out.push(oddsRow(ctx, 'LINE ', colour, [
      underWanted && oddsCell(ctx, 'U' + r.line + ' - ', fmt2(r.under), 'ng|u|r'),
      overWanted && r.over !== null && oddsCell(ctx, 'O' + r.line + ' - ', fmt2(r.over), 'ng|o|r'),
    ]));
    if (rows.length === 0) return out.filter(Boolean);
  }
  if (rawWanted && underWanted) {
    out.push(oddsRow(ctx, label + ' U: ', colour,
      rows.map((r) => oddsCell(ctx, 'U' + r.line + ' - ', fmt2(r.under), tag + '|' + r.line + '|u|r'))));
  }
  if (rawWanted && overWanted) {
    out.push(oddsRow(ctx, label + ' O: ', colour,
      rows.filter((r) => r.over !== null)
        .map((r) => oddsCell(ctx, 'O' + r.line + ' - ', fmt2(r.over), tag + '|' + r.line + '|o|r'))));
  }
  const fairRows = rows.filter((r) => r.fair !== null);
  const fairColour = ctx.colours.fair;
  const fairUnderRan = fairWanted && underWanted && fairRows.length > 0;
  if (fairUnderRan) {
    out.push(oddsRow(ctx, 'ƒ ' + label + ' U: ', fairColour, fairRows.map((r) =>
      oddsCell(ctx, 'U' + r.line + ' - ', fmt2(r.fair.under), tag + '|' + r.line + '|u|f', juiceNote(r.fair.juice, o.juiceMode)))));
  }
  if (fairWanted && overWanted && fairRows.length > 0) {
    out.push(oddsRow(ctx, 'ƒ ' + label + ' O: ', fairColour, fairRows.map((r) =>
      oddsCell(ctx, 'O' + r.line + ' - ', fmt2(r.fair.over), tag + '|' + r.line + '|o|f',
        fairUnderRan ? null : juiceNote(r.fair.juice, o.juiceMode)))));
  }
  return out.filter(Boolean);
}

// The whole bar for one odds record. Inputs: the record, the odds preferences
// and colours handed over by the card settings, `prev` (Map of cell key ->
// price text of the last completed redraw), whether the clock shows the first
// half, the page's score text, the current time and the time of the last
// suspended record. Answers:
//   rt          the record's announced stoppage time, trimmed ("" when none)
//   suspended   the held suspension (4000 ms after the last suspended record)
//   varOn       the VAR flag
//   lastSuspTs  the time of the last suspended record, to keep for next time
//   border      {colour, px} of the suspension border, or null
//   badge       {text, colour} when the bar shows only a badge, else null
//   rows        [{label, colour, cells: [{label, price, key, juice, fx}]}]
//   hidden      true when the bar is empty and must not take space
//   next        the Map to pass as `prev` next time
export function buildOddsBar({ record, prefs = null, colours = null, prev = new Map(), firstHalf = false, score = '', now = 0, lastSuspTs = 0 }) {
  const rec = isPlainObject(record) ? record : {};
  const rt = rec.rt === null || rec.rt === undefined ? '' : String(rec.rt).trim();
  const lastSusp = rec.susp_on ? now : lastSuspTs;
  const suspended = now - lastSusp < SUSP_HOLD_MS;
  const options = resolveOddsPrefs(prefs);
  const c = resolveOddsColours(colours);
  const border = options.suspBorder && suspended ? { colour: c.susp, px: options.suspBorderPx } : null;
  const base = { rt, suspended, varOn: Boolean(rec.var), lastSuspTs: lastSusp, border };
  // Badges leave the remembered prices alone, so that on resumption only the
  // prices that really moved animate.
  if (rec.var) return { ...base, badge: ODDS_BADGE_VAR, rows: [], hidden: false, next: new Map(prev) };
  if (rec.susp_on) return { ...base, badge: ODDS_BADGE_SUSPENDED, rows: [], hidden: false, next: new Map(prev) };

  const ctx = { prev, next: new Map(), fx: options.oddsFx, labels: options.labels, options, colours: c };
  const rows = [];
  if (options.show('bet365_match_odds')) {
    rows.push(oddsTripleRow(ctx, null, c.match, [rec.o_h, rec.o_d, rec.o_a], ['mh', 'md', 'ma']));
    if (options.moFair) {
      const fair = devig3(rec.o_h, rec.o_d, rec.o_a);
      if (fair) {
        rows.push(oddsRow(ctx, 'ƒ ', c.fair, [
          oddsCell(ctx, '', fmt2(fair.home), 'mf|h', juiceNote(fair.juice, options.juiceMode)),
          oddsCell(ctx, '', fmt2(fair.draw), 'mf|d'),
          oddsCell(ctx, '', fmt2(fair.away), 'mf|a'),
        ]));
      }
    }
  }
  if (options.show('wh_match_odds')) {
    rows.push(oddsTripleRow(ctx, 'WH ', c.wh, [rec.o_h_w, rec.o_d_w, rec.o_a_w], ['wh', 'wd', 'wa']));
  }
  if (options.ngShow && rec.ng_num) {
    const h = num(rec.ng_h);
    const a = num(rec.ng_a);
    if (h !== null && a !== null) {
      rows.push(oddsRow(ctx, 'NG' + rec.ng_num + ': ', c.ng, [
        oddsCell(ctx, 'H ', fmt2(h), 'ng|h'),
        oddsCell(ctx, 'A ', fmt2(a), 'ng|a'),
      ]));
    }
  }
  if (firstHalf && options.show('bet365_ht_odds')) {
    rows.push(oddsTripleRow(ctx, 'HT: ', c.ht, [rec.ht_h, rec.ht_d, rec.ht_a], ['th', 'td', 'ta']));
  }
  if (options.show('bet365_under_ft')) rows.push(...goalsBlock(ctx, rec.mg_val, score, 'ft', 'FT', c.ftu));
  if (firstHalf && options.show('bet365_under_ht')) rows.push(...goalsBlock(ctx, rec.hg_val, null, 'ht', 'HT', c.htu));

  const drawn = rows.filter(Boolean);
  let badge = null;
  if (drawn.length === 0 && Object.keys(ODDS_ROW_SWITCH_DEFAULTS).some((k) => options.show(k))) badge = ODDS_BADGE_WAITING;
  return { ...base, badge, rows: drawn, hidden: drawn.length === 0 && badge === null, next: ctx.next };
}
