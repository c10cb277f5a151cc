// Texts of a game row in the games panel: teams, score, half-time score and
// the current 1X2 odds line.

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

// Whether an odd shows in the row (rowOddText is not empty), without its text.
export function hasRowOdd(value) {
  if (typeof value === 'number') return Number.isFinite(value);
  return typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value.trim()));
}

// The odds line under home, centre and away.
export function rowOddsTexts(game) {
  return [rowOddText(game?.o_h), rowOddText(game?.o_d), rowOddText(game?.o_a)];
}
