// A small Poisson model that turns a match state into believable bookmaker prices.

const MAX_GOALS = 12;

function poissonPmf(lambda) {
  const out = new Array(MAX_GOALS + 1);
  let p = Math.exp(-lambda);
  for (let k = 0; k <= MAX_GOALS; k++) {
    out[k] = p;
    p = (p * lambda) / (k + 1);
  }
  return out;
}

/** Probabilities of home win, draw, away win given the current score and the goals still expected. */
export function resultProbabilities(scoreHome, scoreAway, lambdaHome, lambdaAway) {
  const ph = poissonPmf(Math.max(lambdaHome, 1e-6));
  const pa = poissonPmf(Math.max(lambdaAway, 1e-6));
  let home = 0, draw = 0, away = 0;
  for (let i = 0; i <= MAX_GOALS; i++) {
    for (let j = 0; j <= MAX_GOALS; j++) {
      const p = ph[i] * pa[j];
      const h = scoreHome + i, a = scoreAway + j;
      if (h > a) home += p; else if (h === a) draw += p; else away += p;
    }
  }
  const s = home + draw + away;
  return { home: home / s, draw: draw / s, away: away / s };
}

/** Probability that more than `need` further goals are scored (need may be fractional). */
export function probOver(lambdaTotal, need) {
  if (need < 0) return 1;
  const pmf = poissonPmf(Math.max(lambdaTotal, 1e-6));
  let cdf = 0;
  for (let k = 0; k <= Math.floor(need); k++) cdf += pmf[k] ?? 0;
  return Math.min(Math.max(1 - cdf, 0), 1);
}

/** Rounds a decimal price the way bookmakers quote them. */
export function ladder(price) {
  if (!Number.isFinite(price)) return 501;
  if (price < 1.01) return 1.01;
  if (price < 4) return Math.round(price * 100) / 100;
  if (price < 10) return Math.round(price * 20) / 20;
  if (price < 20) return Math.round(price * 2) / 2;
  if (price < 50) return Math.round(price);
  if (price < 100) return Math.round(price / 5) * 5;
  if (price < 501) return Math.round(price / 50) * 50;
  return 501;
}

/** Book price of an outcome with probability p and margin m (proportional). */
export function bookPrice(p, margin) {
  if (p <= 0) return 501;
  return ladder(1 / (p * (1 + margin)));
}

/** Price text as quoted: "1.02", "2.10", "26", "12.5". */
export function priceText(price) {
  if (price >= 20 && Number.isInteger(price)) return String(price);
  if (price >= 10 && price < 20) return Number.isInteger(price) ? String(price) : price.toFixed(1);
  return price.toFixed(2);
}
