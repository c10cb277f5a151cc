// Texts of a game row in the games panel: teams, score, half-time score and
// the current 1X2 odds line.
import { liveBadge } from './panel-clock.mjs';

// A team name, or "N/A" when absent or empty.
export function teamNameText(name) {
  return typeof name === 'string' && name !== '' ? name : 'N/A';
}

// True when a score field is present.
export function hasScoreValue(value) {
  return value !== null && value !== undefined;
}

// The centre of the match block: "2 - 1" for a live game with both scores,
// else "vs".
export function matchCentreText(game) {
  if (game?.live === true && hasScoreValue(game.score_home) && hasScoreValue(game.score_away)) {
    return game.score_home + ' - ' + game.score_away;
  }
  return 'vs';
}

// The half-time score under the centre ("HT 1-0"), live or not; null without both.
export function halfTimeScoreText(game) {
  if (hasScoreValue(game?.ht_score_home) && hasScoreValue(game?.ht_score_away)) {
    return 'HT ' + game.ht_score_home + '-' + game.ht_score_away;
  }
  return null;
}

// One odd of the row's odds line: a number (or numeric text) with two
// decimals, else "".
export function rowOddText(value) {
  let n = null;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string' && value.trim() !== '') n = Number(value.trim());
  return n !== null && Number.isFinite(n) ? n.toFixed(2) : '';
}

// The odds line under home, centre and away.
export function rowOddsTexts(game) {
  return [rowOddText(game?.o_h), rowOddText(game?.o_d), rowOddText(game?.o_a)];
}

// Everything a game row shows or acts on, as one text: two games with the same
// text give the same row, so a render can keep the row it already has. The
// reading of a ticking clock is left out: a kept row gets its fresh reading
// without being rebuilt.
export function gameRowKey(game, isFavourite) {
  const badge = liveBadge(game, '');
  return JSON.stringify([
    game?.id, game?.ht, game?.at, game?.flag, game?.league, game?.gd, game?.gt, game?.g_id, game?.pi_id,
    matchCentreText(game), halfTimeScoreText(game), rowOddsTexts(game),
    badge === null ? null : badge.ticking ? true : badge.text, isFavourite === true,
  ]);
}
