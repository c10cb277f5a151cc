// What the benchmarks that watch a game window's deliveries beside a busy page share: the pages they
// serve (the scoreboard markup the scraper reads; the normal page, whose newest row carries the
// time it was written and the longest its web process kept it waiting) and the figures read from a
// delivery.

// The scoreboard markup the scraper reads, with a script that keeps the list busy.
export function scoreboard(home, away, script, extra = '') {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${home} v ${away}</title></head><body>
<div class="teamNameWrapperA">${home}</div><div class="teamNameWrapperB">${away}</div>
<div class="topScore">0 - 0</div><span data-push="clock">10:00</span>
<a class="_commentary" href="#commentary">Commentary</a>
<div id="box_commentaries"><ul></ul></div>${extra}
<script>${script}</script></body></html>`;
}

// A short list, newest first (its times fall from top to bottom), whose newest row names the time it
// was written, four times a second, and the longest its web process kept a 20 ms timer of the page
// waiting in the 5 s before.
export const NORMAL_SCRIPT = `
const list = document.querySelector('#box_commentaries ul');
for (let n = 39; n >= 0; n--) list.insertAdjacentHTML('beforeend', '<li><span class="time">' + n + "'</span><span class=\\"comment_data\\">Row " + n + '</span></li>');
let lastTurn = performance.now();
const waits = [];
setInterval(() => {
  const now = performance.now();
  waits.push([now, now - lastTurn]);
  lastTurn = now;
  while (waits[0][0] < now - 5000) waits.shift();
}, 20);
setInterval(() => {
  const held = Math.round(Math.max(0, ...waits.map(([, wait]) => wait)));
  list.firstElementChild.querySelector('.comment_data').textContent = 'stamp ' + Date.now() + ' held ' + held;
}, 250);`;

// The normal page's figures in a game's latest delivery: how old its newest row is, and the longest
// its web process had kept the page waiting in the 5 s before it wrote it. None when the delivery has no stamp.
// The stamped row is looked for in the whole delivery: whether it comes first depends on which end
// of the list the program takes for the newest.
export function normalPageFigures(latest) {
  const stamped = (latest?.commentaries ?? []).find((row) => /^stamp /.test(row?.comment ?? ''));
  const stamp = /stamp (\d+) held (\d+)/.exec(stamped?.comment ?? '');
  return stamp ? { age: Date.now() - Number(stamp[1]), held: Number(stamp[2]) } : null;
}
