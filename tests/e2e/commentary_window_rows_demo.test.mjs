// Real-window test: the commentary window shows what it holds whole. With a delivery of many comment
// rows (some wrapping onto two lines) and thirteen statistics, and the odds of a demo game in play
// showing above the statistics, the window fits its height so that its lowest pixel rows are bare
// margin below the last statistics row, and the list ends on a whole comment row: its last text
// line ends a row's inner spacing above the section below the list, not where the list cuts it.
// Runs on an Xvfb screen (tests/tools/with-display.sh) inside tests/tools/with-keyring.sh.
// Usage: node commentary_window_rows_demo.test.mjs <command_inlet_probe> <x11_close_request> <resource dir> <service base URL>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { fittedGeometry, grab, screenshot, waitForStillScreen, waitForWindow } from './desktop_tools.mjs';
import { withSignedInProgram } from './demo_session.mjs';

const [probe, closeTool, resourceDir, serviceBaseUrl] = process.argv.slice(2);
const run = promisify(execFile);
const TITLE = 'Tarvik Skelmar Commentary';
const PLACE = { x: 1400, y: 60, width: 340, height: 900 };
// A game id of no demo game: only this test delivers its commentary.
const GAME_ID = 990001;
const STATS = ['Possession %', 'Attacks', 'Dangerous Attacks', 'Shots on Target', 'Shots off Target', 'Blocked Shots',
  'Corners', 'Free Kicks', 'Throw Ins', 'Goal Kicks', 'Penalties', 'Yellow Cards', 'Red Cards'];

function delivery() {
  const commentaries = [];
  for (let i = 0; i < 16; i++) {
    const minute = 70 - i;
    commentaries.push({
      time: `${minute}'00"`,
      comment: i === 1 ? 'Possession: Home side 51% - Away side 49% over the last ten minutes of the second half'
        : i % 3 === 1 ? `Possession: Home side ${50 + i}% - Away side ${50 - i}% over the last minutes` : `Throw in for Home side ${i}`,
      iconStyle: '',
    });
  }
  return {
    gameId: GAME_ID, teams: ['Home side', 'Away side'], score: '1 - 0', clock: '2nd Half - 70:00', commentaries,
    stats: STATS.map((label, i) => ({ label, home: String(10 + i), away: String(i) })),
  };
}

// Whether a pixel is light text (the comment, statistics and score colours), not background.
const isText = ([r, g, b]) => r > 150 && g > 150 && b > 150;

// The runs of pixel rows of `area` that hold light text in the column x0..x1, as [first, last].
function textBands(area, x0, x1) {
  const bands = [];
  let start = -1;
  for (let y = 0; y <= area.height; y++) {
    let lit = false;
    for (let x = x0; y < area.height && x < x1 && !lit; x++) lit = isText(area.at(x, y));
    if (lit && start < 0) start = y;
    if (!lit && start >= 0) {
      bands.push([start, y - 1]);
      start = -1;
    }
  }
  return bands;
}

test('the commentary window holds its statistics and ends its list on a whole row', { timeout: 600000 }, async () => {
  await withSignedInProgram({ probe, resourceDir, serviceBaseUrl }, async ({ running, inlet, list }) => {
    const game = list.games.find((g) => g.live && typeof g.g_id === 'string' && g.g_id.startsWith('/'));
    assert.ok(game, 'the demo has a game in play, whose odds the window shows');
    assert.equal(await inlet.call('main', 'push_commentary', { payload: delivery() }), null);
    const query = new URLSearchParams({ gameId: String(GAME_ID), slotId: '0', gameUrl: game.g_id, ht: 'Home side', at: 'Away side' });
    await inlet.open(`commentary-${GAME_ID}`, `/commentary-overlay.html?${query}`, { title: TITLE, ...PLACE });
    const id = await waitForWindow(TITLE);

    // The odds show and the page has fitted the window to its content.
    const win = await fittedGeometry('the fitted commentary window holding still', id, ({ height }) => height < PLACE.height);
    await waitForStillScreen('the commentary window drawn', win);
    await screenshot('commentary-window-rows');
    const area = await grab(win);

    // The list ends on a whole row: the score below it is the first light text at the left edge
    // (the rows have no icons and yellow times there), and the last comment text above it ends a
    // row's inner spacing and more above it, not where the list cuts it off.
    const scoreTop = textBands(area, 8, 60)[0][0];
    const comments = textBands(area, 100, area.width - 10).filter(([, end]) => end < scoreTop);
    assert.ok(comments.length >= 6, `comment text lines above the score: ${comments.length}`);
    const gap = scoreTop - comments.at(-1)[1] - 1;
    assert.ok(gap >= 10, `the last comment text ends ${gap} px above the score`);

    // The lowest pixel rows are the bare margin below the last statistics row.
    const bands = textBands(area, 10, area.width - 10);
    assert.ok(bands.length >= STATS.length, `text lines in the window: ${bands.length}`);
    const lowest = bands.at(-1)[1];
    assert.ok(lowest < area.height - 12, `the lowest text ends ${area.height - 1 - lowest} px above the window's edge`);

    await run(closeTool, [await waitForWindow('Tarvik Skelmar')]);
    assert.equal(await running.exited, 0, 'exit code after closing the main window');
  });
});
