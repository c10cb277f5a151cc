// Page state of the games panel and the small helpers that every part uses.

// The service's base URL, the same as the sign-in page's; every service
// command of the page passes it as serverBaseUrl.
const DEFAULT_SERVER = window.TARVIK_BUILD && typeof window.TARVIK_BUILD.serviceBaseUrl === 'string'
  ? window.TARVIK_BUILD.serviceBaseUrl : '';
// Address of the odds connection; empty means DEFAULT_SERVER.
const ODDS_SERVER = '';
const POLL_INTERVAL_MS = 3000;
const CLOCK_TICK_MS = 1000;
const ODDS_KEEPALIVE_MS = 25000;

let token = null;
let allGames = [];
let showOnlyLive = false;
let folderView = false;
let folderViewFav = false;
let selectedLeagues = new Map();
let hadLeaguePrefsAtStartup = true;
let favoriteGames = [];
let selectedTimezone = systemTimeZone();
let appLanguage = 'en';
window.__mainZoom = 1.0;

// The page API of the program, or null when the page runs without it.
function tarvikApi() {
  const api = window.tarvik;
  return api && typeof api.invoke === 'function' ? api : null;
}

function hasBridge() {
  return tarvikApi() !== null;
}

// A command call that always answers a promise, rejected with the error text.
function callCommand(name, args) {
  const api = tarvikApi();
  if (api === null) return Promise.reject(new Error('no bridge'));
  try {
    return Promise.resolve(api.invoke(name, args));
  } catch (err) {
    return Promise.reject(err);
  }
}

// The page's diagnostic lines, written by the core to its standard error.
function dbgLog(msg) {
  if (hasBridge()) callCommand('dbg_log', { msg: String(msg) }).catch(() => {});
}

// The text of a failed call: the error text the core answered, else the
// error's message, else `fallback`.
function errorText(err, fallback) {
  if (typeof err === 'string' && err !== '') return err;
  if (err && typeof err.message === 'string' && err.message !== '') return err.message;
  return fallback;
}

function byId(id) {
  return document.getElementById(id);
}

// A new element. `props`: className, text (set as text, never as markup),
// title, attrs (attribute map), on (event map); then the children.
function el(tag, props, ...children) {
  const node = document.createElement(tag);
  if (props) {
    if (props.className) node.className = props.className;
    if (props.text !== undefined && props.text !== null) node.textContent = String(props.text);
    if (props.title !== undefined && props.title !== null) node.title = String(props.title);
    if (props.attrs) for (const [k, v] of Object.entries(props.attrs)) node.setAttribute(k, String(v));
    if (props.on) for (const [k, fn] of Object.entries(props.on)) node.addEventListener(k, fn);
  }
  for (const child of children) if (child !== null && child !== undefined) node.append(child);
  return node;
}

// A small icon drawn from our own path data.
function svgIcon(className, viewBox, paths) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('class', className);
  svg.setAttribute('viewBox', viewBox);
  for (const d of paths) {
    const p = document.createElementNS(ns, 'path');
    p.setAttribute('d', d);
    svg.append(p);
  }
  return svg;
}

// Local storage of the webview; a failing storage keeps the page working
// without remembering.
function readStorage(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStorage(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // the option keeps working for the page's life
  }
}

// The text of a key in the current language.
function tr(key) {
  const text = translateText(appLanguage, key);
  return text === undefined ? key : text;
}
