// What the end-to-end tests against the demo service share: the demo service on the build's service
// address, the program as a child process, its settings file and keyring entry, and signing in on
// the sign-in page with the keyboard and mouse as a user does.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';

import { startDemoService } from '../../demo/service.mjs';
import { demoTls } from '../../demo/lib/tls.mjs';
import { addDiagnosticSource, childProcesses, threadStacks, writeFailureDiagnostics } from './diagnostics.mjs';
import { endProgram, spawnProgram } from './program_process.mjs';
import { CARD_MAX_WIDTH } from '../../web/lib/card-size.mjs';
import {
  click, colourCount, geometry, grab, isColour, key, retype, settledGeometry, waitFor, waitForKeyboardFocus, waitForWindow,
} from './desktop_tools.mjs';

// The pages carry the service address fixed at build time, so the demo service must listen on
// exactly that address: a loopback http address whose port is free.
export async function startDemoOnBuildAddress(serviceBaseUrl) {
  const url = new URL(serviceBaseUrl);
  if (url.protocol !== 'http:' || !['127.0.0.1', 'localhost'].includes(url.hostname) || !url.port) {
    throw new Error(`the build's service address ${serviceBaseUrl} is not a loopback http address with a port; ` +
                    'build with scripts/build.sh');
  }
  try {
    // The cross-origin frame listener takes any free port: only the main address is fixed. The
    // https listener of release updates (port + 2, the build's updater address) answers "no update".
    return await startDemoService({ port: Number(url.port), host: '127.0.0.1', crossPort: 0, tls: demoTls() });
  } catch (error) {
    if (error.code === 'EADDRINUSE') {
      throw new Error(`port ${url.port} is taken by another program; the end-to-end tests need the build's ` +
                      `service address ${serviceBaseUrl} free for the demo service`);
    }
    throw error;
  }
}

// Posts `body` to the demo service's control route `route` (/__control/<route>) and answers the
// service's reply; fails with the service's error when it refuses.
export async function control(demo, route, body) {
  const reply = await fetch(`${demo.baseUrl}/__control/${route}`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const answer = await reply.json();
  assert.equal(answer.ok, true, `control ${route}: ${answer.error}`);
  return answer;
}

// Requests the demo service logged (sign-in, games, proxy-info, scoreboard pages), oldest first.
export function loggedRequests(demo, pathname) {
  return demo.ctx.requests.filter((r) => r.path === pathname);
}

// Starts the program (or a test program built like it) with the test's home and a pipe on its
// standard input, and `env` added to its environment. Answers { child, stderr(), exited } where `exited` resolves to the exit code (or
// the signal's name). Until stopProgram, a wait that runs out writes its diagnostics and, while it
// runs, its threads' stacks.
export function startProgram(executable, resourceDir, env = {}) {
  const child = spawnProgram(executable, [], {
    env: { ...process.env, TARVIK_RESOURCE_DIR: resourceDir, NO_AT_BRIDGE: '1', ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal ? signal : code)));
  const program = { child, stderr: () => stderr, exited };
  program.forget = addDiagnosticSource({
    describe: async () => {
      const name = `${path.basename(executable)} (process ${child.pid})`;
      const end = endOf(child);
      const helpers = end ? '' : await childProcesses(child.pid);
      const stacks = end ? '' : await threadStacks(child.pid);
      return `[e2e] ${name}, ${end ? `ended with ${end}` : 'still running'}; its diagnostics:\n${stderr}\n` +
        (helpers ? `[e2e] the processes ${name} started (its web and network processes):\n${helpers}\n` : '') +
        (stacks ? `[e2e] the threads of ${name}:\n${stacks}\n` : '');
    },
    stop: () => stopProgram(program),
  });
  return program;
}

// How a child process ended ("exit code N" or "signal NAME"), or '' while it runs.
function endOf(child) {
  if (child.signalCode !== null) return `signal ${child.signalCode}`;
  if (child.exitCode !== null) return `exit code ${child.exitCode}`;
  return '';
}

export async function stopProgram(program) {
  if (!program) return;
  program.forget?.();
  await endProgram(program.child);
}

// How long a command may go unanswered: every command of the program answers in well under a
// second on an idle machine, and within seconds on a loaded one.
const COMMAND_TIME_LIMIT_MS = 60000;

// Calls commands through the inlet of command_inlet_probe: as(label).call(name, args) answers the
// command's value or rejects with its error text. A call also fails when the program ends before
// answering (naming its exit code or signal) and when no answer came within the time limit
// (naming the command).
export class CommandInlet {
  constructor(child, { timeoutMs = COMMAND_TIME_LIMIT_MS } = {}) {
    this.child = child;
    this.timeoutMs = timeoutMs;
    this.nextId = 1;
    this.pending = new Map();
    this.ended = endOf(child);
    createInterface({ input: child.stdout }).on('line', (line) => {
      let answer;
      try { answer = JSON.parse(line); } catch { return; }  // other output of the process
      const waiter = answer && this.pending.get(answer.id);
      if (!waiter) return;
      if (answer.ok) waiter.resolve(answer.value);
      else waiter.reject(new Error(answer.error));
    });
    // Answers written just before the end are still read: the calls fail once the program has
    // ended and its output is closed (or a moment after its end, if a child of its holds the pipe).
    let outputClosed = false;
    child.stdout.on('close', () => {
      outputClosed = true;
      if (endOf(child)) this.failAll();
    });
    child.on('exit', () => {
      this.ended = endOf(child);
      if (outputClosed) this.failAll();
      else setTimeout(() => this.failAll(), 2000).unref();
    });
    child.stdin.on('error', () => {});  // writing to a program that has ended: its end fails the call
  }

  failAll() {
    for (const waiter of [...this.pending.values()]) {
      waiter.reject(new Error(`${waiter.what}: the program ended (${this.ended}) without answering`));
    }
  }

  send(what, message, timeoutMs = this.timeoutMs) {
    if (this.ended) return Promise.reject(new Error(`${what}: the program has ended (${this.ended})`));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.get(id)?.reject(new Error(`${what} was not answered within ${timeoutMs / 1000} s`));
      }, timeoutMs);
      const settle = (action) => (value) => {
        clearTimeout(timer);
        this.pending.delete(id);
        action(value);
      };
      this.pending.set(id, { what, resolve: settle(resolve), reject: settle(reject) });
      this.child.stdin.write(JSON.stringify({ id, ...message }) + '\n');
    });
  }

  // Opens an app page (`path` with its query) in an overlay window under `label`.
  open(label, pagePath, { title, width, height, x, y } = {}) {
    return this.send(`opening ${pagePath} as '${label}'`, { open: { label, path: pagePath, title, width, height, x, y } });
  }

  // The labels of the windows whose pages share the web process of the window `label`, itself included.
  webProcessPeers(label) {
    return this.send(`the web process peers of '${label}'`, { peers: label });
  }

  // The id of the web process that runs the page of the window `label`, or null while not known.
  webProcessOf(label) {
    return this.send(`the web process of '${label}'`, { process: label });
  }

  // The most that the pages of a web process held it, and that it ran, before it answered the
  // program's question: { loaded: { held_ms, ran_ms }, loading: { held_ms, ran_ms } }.
  watchLongest() {
    return this.send('the web-process watch\'s longest answered questions', { watch: 'longest' });
  }

  // `timeoutMs` replaces the time limit for a command that may take longer.
  call(as, command, args = {}, { timeoutMs } = {}) {
    return this.send(`the command ${command} (as '${as}')`, { as, command, args }, timeoutMs);
  }
}

export function settingsPath() {
  return path.join(process.env.XDG_CONFIG_HOME, 'tarvik-skelmar', '_cache.json');
}

// The settings file as text and as a value, or null when there is none yet.
export function readSettings() {
  const file = settingsPath();
  if (!existsSync(file)) return null;
  const text = readFileSync(file, 'utf8');
  return { text, value: JSON.parse(text) };
}

// The saved sign-in password in the session's keyring, or null when it holds none.
export async function keyringPassword() {
  try {
    const { stdout } = await promisify(execFile)('secret-tool',
      ['lookup', 'xdg:schema', 'com.tarvik-skelmar.SavedSignIn', 'purpose', 'sign-in']);
    return stdout;
  } catch (error) {
    if (error.code === 1) return null;  // no such item
    throw error;
  }
}

// Places on the sign-in page (index.html at its 524x600 size), relative to the window: the
// "Login with email" pill and a partner pill of the first view; the username field's left border
// and the status line of the e-mail view.
const EMAIL_PILL = { x: 158, y: 336 };
const PARTNER_PILL = { x: 158, y: 180 };
const USERNAME_BORDER = { x: 151, y: 180 };
const STATUS_LINE = { x: 150, y: 285, width: 224, height: 40 };
const USERNAME_TEXT = { x: 160, y: 165, width: 210, height: 30 };
const PASSWORD_TEXT = { x: 160, y: 215, width: 210, height: 30 };
const COLOURS = { surface: '#222230', pill: '#f4f4f8', accent: '#00d4aa', error: '#ef4444', typed: '#f5f5f5' };

async function pixel(win, at) {
  return (await grab({ x: win.x + at.x, y: win.y + at.y, width: 1, height: 1 })).at(0, 0);
}

// Number of update checks (release manifest requests) the demo service received.
export function updateChecks(demo) {
  return demo.ctx.requests.filter((r) => r.path.endsWith('/latest.json')).length;
}

// Whether the sign-in page's script has started in a program run against `demo` since it had seen
// `checksBefore` update checks: the page asks for its start-up update check only after it has wired
// up its controls, so a click from then on is heard.
export function signInPageStarted(demo, checksBefore = 0) {
  return updateChecks(demo) > checksBefore;
}

// Opens the e-mail view of the sign-in window (at `win`) with one click and waits until its
// username field has the focus and the window the keyboard's: what is typed then lands in the
// field. `ready` (optional) answers once the page's script listens (see signInPageStarted); a
// second click sent while the first is being handled could land on the e-mail view and move the
// focus, so there is none: a click that was not heard ends the wait with its name.
export async function openEmailView(win, { ready } = {}) {
  const id = await waitForWindow('Login');
  await waitFor('the first view of the sign-in page', async () =>
    isColour(await pixel(win, EMAIL_PILL), COLOURS.surface) && isColour(await pixel(win, PARTNER_PILL), COLOURS.pill));
  if (ready) await waitFor('the sign-in page\'s script to start', ready);
  await click(win.x + EMAIL_PILL.x, win.y + EMAIL_PILL.y);
  await waitFor('the e-mail view with its username field focused', async () => isColour(await pixel(win, USERNAME_BORDER), COLOURS.accent));
  await waitForKeyboardFocus(id, 'the keyboard focus in the sign-in window');
}

// Types the credentials into the focused username field and the next one, then presses Enter.
export async function typeSignIn(username, password) {
  await retype(username);
  await key('Tab');
  await retype(password);
  await key('Return');
}

// Signs the running program in as the demo user from its sign-in window, waits for the main window
// and answers the session token and the demo's games list as the main window's commands give them.
// `demo`, when given, tells when the page's script listens.
export async function signInAsDemoUser(inlet, serviceBaseUrl, demo) {
  await openEmailView(await geometry(await waitForWindow('Login')), demo ? { ready: () => signInPageStarted(demo) } : {});
  await typeSignIn('demo@tarvik.test', 'demo1234');
  await waitForWindow('Tarvik Skelmar');
  const token = (await inlet.call('main', 'get_session')).session_id;
  const list = await inlet.call('main', 'fetch_games', { serverBaseUrl: serviceBaseUrl, token });
  return { token, list };
}

// Runs `body({ demo, running })` with the demo service and the program (`probe`, with `env` added to
// its environment) started; writes the program's diagnostics (and its threads' stacks while it runs) when the body fails, unless a wait
// that ran out wrote them already, and stops the program and the service afterwards.
export async function withProgram({ probe, resourceDir, serviceBaseUrl, env = {} }, body) {
  const demo = await startDemoOnBuildAddress(serviceBaseUrl);
  const forgetRequests = addDiagnosticSource({ describe: async () => requestsSeen(demo) });
  let running;
  try {
    running = startProgram(probe, resourceDir, env);
    return await body({ demo, running });
  } catch (error) {
    if (running) await writeFailureDiagnostics(error);
    throw error;
  } finally {
    forgetRequests();
    await stopProgram(running);
    await demo.close();
  }
}

// The last requests the demo service logged, one line each (how long ago, method, path), so that a
// wait that runs out shows which pages the program had asked for and when.
function requestsSeen(demo) {
  const last = demo.ctx.requests.slice(-40);
  const now = Date.now();
  const lines = last.map((r) => `  ${((now - r.t) / 1000).toFixed(1)} s ago: ${r.method} ${r.path}`);
  return `[e2e] the demo service's last ${last.length} logged requests:\n${lines.join('\n')}\n`;
}

// As withProgram, with the program (one with a command inlet) signed in as the demo user first:
// the body also gets the inlet, the session token and the games list.
export function withSignedInProgram(options, body) {
  return withProgram(options, async ({ demo, running }) => {
    const inlet = new CommandInlet(running.child);
    const { token, list } = await signInAsDemoUser(inlet, options.serviceBaseUrl, demo);
    return body({ demo, running, inlet, token, list });
  });
}

// Number of pixels in `colour` in a part of the sign-in window.
async function pixelsOfColour(win, part, colour) {
  const area = await grab({ x: win.x + part.x, y: win.y + part.y, width: part.width, height: part.height });
  let count = 0;
  for (let y = 0; y < area.height; y++) {
    for (let x = 0; x < area.width; x++) if (isColour(area.at(x, y), colour, 40)) count++;
  }
  return count;
}

// Number of pixels in the error colour on the e-mail view's status line.
export function errorPixelsOnStatusLine(win) {
  return pixelsOfColour(win, STATUS_LINE, COLOURS.error);
}

// Whether both fields of the e-mail view show typed text (not their placeholders).
export async function bothFieldsFilled(win) {
  return (await pixelsOfColour(win, USERNAME_TEXT, COLOURS.typed)) > 20 &&
         (await pixelsOfColour(win, PASSWORD_TEXT, COLOURS.typed)) > 20;
}

// Opens `game` in its game window through the command inlet, its page's address with `query` added
// (page options of the demo's fixture); answers the window's id once it is shown.
export async function openGameWindow({ inlet, serviceBaseUrl, token, game, query = '' }) {
  assert.equal(await inlet.call('main', 'open_game', {
    serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id + query, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
  }), null);
  return waitForWindow(`Tarvik Skelmar - ${game.ht} vs ${game.at}`);
}

// The latest commentary delivery of `game` that the program holds, as JSON text ("null": none yet).
export async function latestDelivery(inlet, game) {
  return JSON.stringify(await inlet.call('main', 'get_latest_commentary', { gameId: game.id }));
}

// Waits for a delivery of `game` other than `seen` (the latest one when the wait began).
export function waitForNewDelivery(what, inlet, game, seen, { timeoutMs }) {
  return waitFor(what, async () => {
    const now = await latestDelivery(inlet, game);
    return now !== 'null' && now !== seen;
  }, { timeoutMs });
}

// A comment longer than the card's widest form holds on one line.
const WIDEST_COMMENT = 'Possession over the last ten minutes of the second half, counted from every pass and every touch ' +
  'in the opposing half';

// Adds a comment to the demo game `gameId` that asks a game window's card for its widest form. The card
// widens its window to show its longest comment on one line, and never narrows it: with the demo's own
// comments alone the width depends on which of them the match has come to (and grows when a longer one
// comes), while at the widest form it changes no more. settledCard waits for that form.
export async function addWidestComment(demo, gameId) {
  await control(demo, 'match', { game: gameId, action: 'comment', kind: 'text', text: WIDEST_COMMENT });
}

// Waits until a game window's card, on a game given a comment by addWidestComment, is drawn and has
// widened its window to the card's widest form, and answers the window's geometry then. The window
// maps at the card's narrow width and the card widens it once it has measured its rows, seconds later
// on a busy machine: a place taken from the window's right edge before then moves with the width.
export async function settledCard(gameWindow) {
  await waitFor('the card drawn', async () => (await colourCount(await geometry(gameWindow))) >= 3);
  return settledGeometry('the card widened to its widest form', gameWindow, { width: CARD_MAX_WIDTH }, { timeoutMs: 180000 });
}

// Opens `game` in a game window and, through the command inlet (nothing in the program opens it),
// its commentary window placed at `place`; answers the commentary window's id once it is shown.
export async function openGameWithCommentaryWindow({ inlet, serviceBaseUrl, token, game, title, place }) {
  assert.equal(await inlet.call('main', 'open_game', {
    serverBaseUrl: serviceBaseUrl, token, gameUrl: game.g_id, gameId: game.id, ht: game.ht, at: game.at, piId: game.pi_id,
  }), null);
  const query = new URLSearchParams({ gameId: String(game.id), slotId: '0', gameUrl: game.g_id, ht: game.ht, at: game.at });
  await inlet.open(`commentary-${game.id}`, `/commentary-overlay.html?${query}`, { title, ...place });
  return waitForWindow(title);
}
