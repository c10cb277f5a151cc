// Page state of the games panel and the small helpers that every part uses.
import { logFailure } from '../../lib/diagnostics.mjs';
import { systemTimeZone } from '../../lib/kickoff-time.mjs';
import { createRenderRequests } from '../../lib/render-requests.mjs';
import { translateText } from '../../lib/texts.mjs';

// The service's base URL, the same as the sign-in page's; every service
// command of the page passes it as serverBaseUrl.
export const DEFAULT_SERVER = window.TARVIK_BUILD && typeof window.TARVIK_BUILD.serviceBaseUrl === 'string'
  ? window.TARVIK_BUILD.serviceBaseUrl : '';
// Address of the odds connection; empty means DEFAULT_SERVER.
export const ODDS_SERVER = '';
export const POLL_INTERVAL_MS = 3000;
export const CLOCK_TICK_MS = 1000;
export const ODDS_KEEPALIVE_MS = 25000;

export let token = null;
export function setToken(value) { token = value; }
export let allGames = [];
export function setAllGames(value) { allGames = value; }
export let showOnlyLive = false;
export function storeShowOnlyLive(value) { showOnlyLive = value; }
export let folderView = false;
export function setFolderView(value) { folderView = value; }
export let folderViewFav = false;
export function setFolderViewFav(value) { folderViewFav = value; }
export let selectedLeagues = new Map();
export function setSelectedLeagues(value) { selectedLeagues = value; }
export let hadLeaguePrefsAtStartup = true;
export function setHadLeaguePrefsAtStartup(value) { hadLeaguePrefsAtStartup = value; }
export let favoriteGames = [];
export function setFavoriteGames(value) { favoriteGames = value; }
export let selectedTimezone = systemTimeZone();
export function setSelectedTimezone(value) { selectedTimezone = value; }
export let appLanguage = 'en';
export function setAppLanguage(value) { appLanguage = value; }
export let activeTab = 'games';
export function setActiveTab(value) { activeTab = value; }
// League folders the user has closed; they stay closed while the list is
// rebuilt by the polls, and open again when the view is switched.
export const collapsedGameFolders = new Set();
export const collapsedFavFolders = new Set();

// The page's drawing requests. A part that changed what a list shows asks for
// it with requestRender: 'games' and 'favorites' (with inNextFrame, as
// renderGames and renderFavorites take it), 'leagues', and 'settings' for the
// overlay settings form, which is saved; init.js subscribes the steps.
export const { subscribe, requestRender } = createRenderRequests();
window.__mainZoom = 1.0;

// The page API of the program, or null when the page runs without it.
export function tarvikApi() {
  const api = window.tarvik;
  return api && typeof api.invoke === 'function' ? api : null;
}

export function hasBridge() {
  return tarvikApi() !== null;
}

// A command call that always answers a promise, rejected with the error text.
export function callCommand(name, args) {
  const api = tarvikApi();
  if (api === null) return Promise.reject(new Error('no bridge'));
  try {
    return Promise.resolve(api.invoke(name, args));
  } catch (err) {
    return Promise.reject(err);
  }
}

// The page's diagnostic lines, written by the core to its standard error.
export function dbgLog(msg) {
  if (hasBridge()) callCommand('dbg_log', { msg: String(msg) }).catch(logFailure('panel', 'dbg_log'));
}

// The text of a failed call: the error text the core answered, else the
// error's message, else `fallback`.
export function errorText(err, fallback) {
  if (typeof err === 'string' && err !== '') return err;
  if (err && typeof err.message === 'string' && err.message !== '') return err.message;
  return fallback;
}

export function byId(id) {
  return document.getElementById(id);
}

// A new element. `props`: className, text (set as text, never as markup),
// title, attrs (attribute map), on (event map); then the children.
export function el(tag, props, ...children) {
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
export function svgIcon(className, viewBox, paths) {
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
export function readStorage(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStorage(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // the option keeps working for the page's life
  }
}

// The text of a key in the current language.
export function tr(key) {
  const text = translateText(appLanguage, key);
  return text === undefined ? key : text;
}
