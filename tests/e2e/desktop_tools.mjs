// Tools of the real-window tests: waiting for conditions, finding X11 windows by their exact title,
// reading their geometry and properties, reading screen pixels, typing and clicking with xdotool,
// and screenshots. Everything runs against $DISPLAY (an Xvfb screen started by tests/tools/with-display.sh).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

import { markDiagnosed, writeDiagnostics } from './diagnostics.mjs';

const run = promisify(execFile);

// An X tool answers in milliseconds; one that takes this long is stuck (a display that stopped
// answering), and the test says so instead of waiting for it.
const TOOL_TIME_LIMIT_MS = 30000;

// Runs a tool and answers its standard output; fails with its exit code, or when it has not ended
// within `timeoutMs`, naming the command.
export async function runTool(command, args, { encoding = 'utf8', timeoutMs = TOOL_TIME_LIMIT_MS } = {}) {
  try {
    const { stdout } = await run(command, args, { maxBuffer: 64 * 1024 * 1024, encoding, timeout: timeoutMs, killSignal: 'SIGKILL' });
    return stdout;
  } catch (error) {
    if (error.killed && error.signal === 'SIGKILL') {
      throw new Error(`${[command, ...args].join(' ')} did not end within ${timeoutMs / 1000} s`);
    }
    throw error;
  }
}

const tool = runTool;

// Whether a check's answer means "not yet": undefined, null, false, 0, NaN and the empty text.
const notYet = (value) => !value;

// Polls `check` until it answers a value that is not "not yet" (undefined, null, false, 0, NaN or
// ""), and answers that value; fails after `timeoutMs`, also while a check is still running (one
// that waits for an answer that never comes). A check that throws counts as "not yet"; its last
// error is named. A wait that runs out writes the diagnostics of the programs the test started
// (see diagnostics.mjs). Bounds are generous: the machine may be loaded, two busy cores start the
// program and its web processes in a minute or more. `what` names the awaited condition.
export async function waitFor(what, check, { timeoutMs = 180000, intervalMs = 250 } = {}) {
  const deadline = Date.now() + timeoutMs;
  const EXPIRED = Symbol('expired');
  let lastError;
  let pending = false;
  for (;;) {
    const attempt = Promise.resolve().then(check);
    attempt.catch(() => {});  // a check still running at the deadline may fail later, unheard
    // A check that starts at the deadline still gets a moment to answer.
    let timer;
    const expired = new Promise((resolve) => { timer = setTimeout(() => resolve(EXPIRED), Math.max(1000, deadline - Date.now())); });
    try {
      const value = await Promise.race([attempt, expired]);
      if (value === EXPIRED) {
        pending = true;
        break;
      }
      if (!notYet(value)) return value;
    } catch (error) {
      lastError = error;
    } finally {
      clearTimeout(timer);
    }
    if (Date.now() >= deadline) break;
    await new Promise((resolve) => setTimeout(resolve, Math.min(intervalMs, Math.max(0, deadline - Date.now()))));
  }
  const detail = [pending ? 'its check was still running' : '', lastError ? `last error: ${lastError.message}` : '']
    .filter(Boolean).join('; ');
  const message = `timed out after ${Math.round(timeoutMs / 1000)} s waiting for ${what}${detail ? ` (${detail})` : ''}`;
  await writeDiagnostics(message);
  throw markDiagnosed(new Error(message));
}

function escapeRegex(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// How many times a window search is made again when a window went away while xdotool walked the
// window tree.
const SEARCH_ATTEMPTS = 20;

// Ids of the windows whose name matches `pattern` and that are viewable. xdotool answers 1 when
// nothing matches, and also when a window it was looking at was destroyed meanwhile: Xlib's error
// handler ends it with "X Error" on standard error. That search says nothing of the windows asked
// for, so it is made again.
async function searchViewableWindows(pattern) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return (await tool('xdotool', ['search', '--onlyvisible', '--name', pattern])).split(/\s+/).filter(Boolean);
    } catch (error) {
      const windowWentAway = error.code === 1 && /X Error/.test(error.stderr ?? '');
      if (error.code === 1 && !windowWentAway) return [];
      if (!windowWentAway || attempt === SEARCH_ATTEMPTS) throw error;
    }
  }
}

// Ids of the viewable windows whose title is exactly `title`.
export async function windowsTitled(title) {
  const ids = await searchViewableWindows(`^${escapeRegex(title)}$`);
  const exact = [];
  for (const id of ids) {
    try {
      if ((await tool('xdotool', ['getwindowname', id])).replace(/\n$/, '') === title) exact.push(id);
    } catch { /* the window went away meanwhile */ }
  }
  return exact;
}

// Waits until exactly one viewable window carries `title` and answers its id.
export async function waitForWindow(title, options) {
  return waitFor(`a window titled "${title}"`, async () => {
    const ids = await windowsTitled(title);
    return ids.length === 1 ? ids[0] : undefined;
  }, options);
}

export async function waitForNoWindow(title, options) {
  return waitFor(`no window titled "${title}"`, async () => (await windowsTitled(title)).length === 0, options);
}

// Outer geometry as X11 reports it: { x, y, width, height } in screen pixels.
export async function geometry(id) {
  const info = await tool('xwininfo', ['-id', id]);
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

// The window manager's frame around a window as it announces it (left, right, top, bottom), all 0
// without one.
export async function frameExtents(id) {
  const text = (await tool('xprop', ['-id', id, '_NET_FRAME_EXTENTS'])).trim();
  const m = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(text);
  return m ? { left: Number(m[1]), right: Number(m[2]), top: Number(m[3]), bottom: Number(m[4]) } : { left: 0, right: 0, top: 0, bottom: 0 };
}

// Outer geometry, the window manager's frame included: what the program places and saves. The same
// as `geometry` on a screen without a window manager.
export async function outerGeometry(id) {
  const inner = await geometry(id);
  const f = await frameExtents(id);
  return { x: inner.x - f.left, y: inner.y - f.top, width: inner.width + f.left + f.right, height: inner.height + f.top + f.bottom };
}

// Waits until the window's client area has the expected geometry (a window manager frames a window
// after it shows, and the program then takes the frame off the restored size; a game window's card
// widens its window once it has measured its rows) and answers it; fails naming the last geometry
// seen. `expected` names the fields that must match (x, y, width, height), all or some of them.
export async function settledGeometry(what, id, expected, { timeoutMs = 15000 } = {}) {
  const fields = (g) => Object.fromEntries(Object.keys(expected).map((name) => [name, g?.[name]]));
  let last;
  try {
    return await waitFor(what, async () => {
      last = await geometry(id);
      return JSON.stringify(fields(last)) === JSON.stringify(expected) && last;
    }, { timeoutMs });
  } catch (error) {
    assert.deepEqual(fields(last), expected, error.message);
    throw error;
  }
}

// Waits until a page has fitted its window to its content: the window's geometry as `fitted(geometry)`
// accepts it (a height other than the one it opened with, say), read again until two readings a second
// apart agree; answers it. A page fits its window in steps as its parts arrive; a place read from the
// window's lower edge before then moves with it.
export async function fittedGeometry(what, id, fitted) {
  let last = null;
  return waitFor(what, async () => {
    const now = await geometry(id);
    const agreed = last !== null && JSON.stringify(now) === JSON.stringify(last) && fitted(now);
    last = now;
    return agreed ? now : undefined;
  }, { intervalMs: 1000 });
}

// One X11 property of a window as xprop prints it ("NAME(TYPE) = value"), or "" when it is not set.
export async function property(id, name) {
  const text = (await tool('xprop', ['-id', id, name])).trim();
  return /not found|no such atom/.test(text) ? '' : text;
}

let screenSize;

// The part of a rectangle that lies on the screen.
async function onScreen({ x, y, width, height }) {
  if (!screenSize) {
    const [w, h] = (await tool('xdotool', ['getdisplaygeometry'])).trim().split(/\s+/).map(Number);
    screenSize = { width: w, height: h };
  }
  const left = Math.max(0, x);
  const top = Math.max(0, y);
  return { x: left, y: top, width: Math.min(x + width, screenSize.width) - left, height: Math.min(y + height, screenSize.height) - top };
}

// The screen's pixels in a rectangle (its part on the screen): { width, height, at(x, y) → [r, g, b] }
// in the coordinates of that part.
export async function grab(rect) {
  const { x, y, width, height } = await onScreen(rect);
  const bytes = await tool('import', ['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'],
    { encoding: 'buffer' });
  if (bytes.length !== width * height * 3) throw new Error(`screen grab of ${bytes.length} bytes for ${width}x${height}`);
  return {
    width,
    height,
    at(px, py) {
      const i = (py * width + px) * 3;
      return [bytes[i], bytes[i + 1], bytes[i + 2]];
    },
  };
}

// Waits until a rectangle of the screen shows the same pixels in two grabs in a row, a quarter of a
// second apart: what was drawn into it has been painted (for screenshots of a state that has no
// other sign of being drawn).
export async function waitForStillScreen(what, rect) {
  let last = null;
  return waitFor(what, async () => {
    const area = await grab(rect);
    const pixels = [];
    for (let y = 0; y < area.height; y += 2) for (let x = 0; x < area.width; x += 2) pixels.push(area.at(x, y).join(','));
    const text = pixels.join(';');
    const still = text === last;
    last = text;
    return still;
  });
}

// Number of different colours on a grid of points every `step` pixels over a rectangle of the
// screen: 1 for a window that shows nothing but its background.
export async function colourCount(rect, step = 8) {
  const area = await grab(rect);
  const seen = new Set();
  for (let y = 0; y < area.height; y += step) {
    for (let x = 0; x < area.width; x += step) seen.add(area.at(x, y).join(','));
  }
  return seen.size;
}

// Whether a pixel is the CSS colour `hex` ("#rrggbb") within a small tolerance per channel.
export function isColour([r, g, b], hex, tolerance = 12) {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return Math.abs(r - want[0]) <= tolerance && Math.abs(g - want[1]) <= tolerance && Math.abs(b - want[2]) <= tolerance;
}

// Whether a pixel is the magenta that the demo's hostile fixture pages draw what they add in.
export function isMagenta([r, g, b]) {
  return r > 200 && g < 60 && b > 200;
}

// How many pixels of a grab (grab()) are magenta.
export function magentaPixels(area) {
  let count = 0;
  for (let y = 0; y < area.height; y++) for (let x = 0; x < area.width; x++) if (isMagenta(area.at(x, y))) count += 1;
  return count;
}

// Moves the pointer to a point of the screen.
export async function movePointer(x, y) {
  await tool('xdotool', ['mousemove', '--sync', String(x), String(y)]);
}

// A held press moves the pointer by this much, and the window follows it within DRAG_TOLERANCE
// pixels (the pointer jiggles by one pixel to keep moving while the program starts the move).
const DRAG = { dx: 100, dy: 50 };
const DRAG_TOLERANCE = 2;

// Whether `place` is where a held drag from `start` puts the window, within the drag's tolerance.
function draggedPlace(start, place) {
  return Math.abs(place.x - (start.x + DRAG.dx)) <= DRAG_TOLERANCE && Math.abs(place.y - (start.y + DRAG.dy)) <= DRAG_TOLERANCE;
}

// A held press on a window's drag area at `at` drags the window: it follows the pointer once the
// program has started the move, and stays where the button is let go; answers the place it landed at.
export async function heldDrag(id, at, what) {
  const before = await outerGeometry(id);
  await movePointer(at.x, at.y);
  await tool('xdotool', ['mousedown', '1']);
  let flip = 0;
  const moved = await waitFor(`${what} following a held press`, async () => {
    flip = 1 - flip;
    await movePointer(at.x + DRAG.dx + flip, at.y + DRAG.dy);
    const now = await outerGeometry(id);
    return now.x !== before.x || now.y !== before.y ? now : undefined;
  }, { timeoutMs: 30000 });
  await tool('xdotool', ['mouseup', '1']);
  assert.ok(draggedPlace(before, moved),
    `${what} followed the pointer by ${DRAG.dx}, ${DRAG.dy}: from ${JSON.stringify(before)} to ${JSON.stringify(moved)}`);
  let landed;
  await waitFor(`${what} where the button went up`, async () => {
    landed = await outerGeometry(id);
    return draggedPlace(before, landed);
  }, { timeoutMs: 30000 }).catch((error) => {
    throw new Error(`${error.message}: dragged from ${JSON.stringify(before)}, it is at ${JSON.stringify(landed)}`);
  });
  return { x: landed.x, y: landed.y };
}

// The windows shown on the screen now, as ids: the root's children that are mapped and viewable
// (also a popup menu or a list, which a window manager does not manage).
export async function shownWindows() {
  const tree = await tool('xwininfo', ['-root', '-children']);
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)\s/gm)].map((m) => m[1]);
  const shown = [];
  for (const id of ids) {
    try {
      if (/Map State:\s+IsViewable/.test(await tool('xwininfo', ['-id', id]))) shown.push(id);
    } catch { /* gone meanwhile */ }
  }
  return shown;
}

// Moves the pointer onto the point from elsewhere (a window that appeared under a resting pointer
// has seen no motion over it yet) and clicks there.
export async function click(x, y) {
  await tool('xdotool', ['mousemove', '--sync', String(x + 40), String(y + 40)]);
  await tool('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '1']);
}

// Clicks a button that a frameless window's drag bar shows only while the pointer moves over the bar
// (a click on the bar where no button shows would start a window drag). The pointer moves along the
// bar onto the button and clicks there in one go: the page handles the motion, which shows the
// button, before the click, however long either takes to arrive.
export async function clickRevealedButton(x, y) {
  await tool('xdotool', ['mousemove', '--sync', String(x - 30), String(y), 'mousemove', '--sync', String(x), String(y), 'click', '1']);
}

// Replaces the text of the focused field with `text`, typed key by key.
export async function retype(text) {
  await tool('xdotool', ['key', 'ctrl+a']);
  await tool('xdotool', ['type', '--delay', '25', text]);
}

export async function key(name) {
  await tool('xdotool', ['key', name]);
}

// Whether `id` names an X window: a number other than 0, decimal or hexadecimal.
function isWindowId(id) {
  return (typeof id === 'string' || typeof id === 'number') && /^(0x[0-9a-f]+|[0-9]+)$/i.test(String(id)) && Number(id) !== 0;
}

// Sends a window manager's close request to the window `id` with the x11_close_request tool at
// `closeTool`. The id is checked first: the tool reads anything else as window 0 and would close
// whatever lies under the pointer.
export async function closeRequest(closeTool, id) {
  if (!isWindowId(id)) throw new Error(`no window to close: ${JSON.stringify(id)} is not a window id`);
  await tool(closeTool, [String(id)]);
}

// The window that has the keyboard focus (its top-level window), or '' when none has.
export async function focusedWindow() {
  try {
    return (await tool('xdotool', ['getwindowfocus'])).trim();
  } catch (error) {
    if (error.code === 1) return '';  // the focus is on no window (none, or the root)
    throw error;
  }
}

// Waits until the window `id` has the keyboard focus: what is typed then reaches it.
export function waitForKeyboardFocus(id, what = `the keyboard focus in window ${id}`) {
  return waitFor(what, async () => Number(await focusedWindow()) === Number(id));
}

export async function moveWindow(id, x, y) {
  await tool('xdotool', ['windowmove', id, String(x), String(y)]);
}

// Saves the whole screen, or the part of it in `rect`, as <dir>/<name>.png when TARVIK_E2E_SCREENSHOTS
// names a directory.
export async function screenshot(name, rect = null) {
  const dir = process.env.TARVIK_E2E_SCREENSHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  const crop = rect ? ['-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage'] : [];
  await tool('import', ['-window', 'root', ...crop, path.join(dir, `${name}.png`)]);
}
