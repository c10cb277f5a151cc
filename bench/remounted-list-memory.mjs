#!/usr/bin/env node
// Benchmark: the game window's memory on a page that mounts its commentary list anew, with the card
// and without it, in Debian's Chromium (the page-test harness, on its fake clock). The page is the
// demo's scoreboard fixture with a list of 300 rows that it mounts anew as new elements every 500 ms
// (the commentary container replaced in its place, the container's parent replaced, or only the list
// inside the container; the rows kept newest last or newest first). At each checkpoint it prints,
// after two forced full collections, the renderer's DOM nodes and script listeners, the used size of
// the script heap and of the engine's DOM heap, and how many of the elements the page put away are
// still alive. It is not a test: it asserts nothing.
//
//   node bench/remounted-list-memory.mjs [minutes] [last,first] [container,parent,list]
import { closeSharedEnvironment, haveBrowser, openGameWindow } from '../tests/web/inject-harness.mjs';
import { REMOUNTING_PAGE, startMounting } from '../tests/web/remounting-page.mjs';

const args = process.argv.slice(2);
const MINUTES = Number(args[0]) || 10;
const ORDERS = String(args[1] || 'last,first').split(',');
const WAYS = String(args[2] || 'container,parent,list').split(',');
const ROWS = 300;
const MOUNT_EVERY_MS = 500;
const STEP_MS = 10000;
// The checkpoints, in seconds after the page started mounting anew; each is taken this long after the
// mount of its moment, halfway to the next, so that the page's latest list is the one the card shows.
const CHECKPOINTS = [10, 90, 300, 600, 1800, 3600].filter((s) => s <= MINUTES * 60);
if (CHECKPOINTS.at(-1) !== MINUTES * 60) CHECKPOINTS.push(MINUTES * 60);
const AFTER_MOUNT_MS = MOUNT_EVERY_MS / 2;

async function measure(order, how, card) {
  const gw = await openGameWindow({ card });
  const figures = [];
  try {
    await gw.page.evaluate(REMOUNTING_PAGE, { order, how, rows: ROWS });
    await gw.run(600);
    await gw.run(900);
    const end = MINUTES * 60 * 1000;
    await gw.page.evaluate(startMounting, { every: MOUNT_EVERY_MS, mounts: end / MOUNT_EVERY_MS });
    let ran = 0;
    for (const seconds of CHECKPOINTS) {
      const at = seconds * 1000 + AFTER_MOUNT_MS;
      while (ran < at) {
        const step = Math.min(STEP_MS, at - ran);
        await gw.run(step);
        ran += step;
      }
      const memory = await gw.collectedMemory();
      const kept = await gw.page.evaluate(() => window.__replaced.filter((ref) => ref.deref() !== undefined).length);
      figures.push({ seconds, ...memory, kept });
    }
  } finally {
    await gw.close();
  }
  return figures;
}

const mib = (bytes) => (bytes / 1048576).toFixed(1);
const line = (f) => `${String(f.nodes).padStart(7)} nodes, ${String(f.listeners).padStart(5)} listeners, `
  + `${mib(f.scriptBytes).padStart(5)} + ${mib(f.domBytes).padStart(5)} MiB, ${String(f.kept).padStart(4)} old alive`;

if (!haveBrowser) {
  console.log('no chromium: nothing measured');
} else {
  try {
    console.log(`a list of ${ROWS} rows mounted anew every ${MOUNT_EVERY_MS} ms for ${MINUTES} min (page harness, fake clock); `
      + 'after two forced collections: DOM nodes, script listeners, script + DOM heap, old elements alive');
    for (const order of ORDERS) {
      for (const how of WAYS) {
        const withCard = await measure(order, how, true);
        const without = await measure(order, how, false);
        console.log(`newest ${order}, the ${how} replaced:`);
        withCard.forEach((w, i) => console.log(`  ${String(w.seconds).padStart(5)} s  card: ${line(w)};  without: ${line(without[i])}`));
      }
    }
  } finally {
    await closeSharedEnvironment();
  }
}
