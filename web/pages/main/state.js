// Page state of the games panel and the small helpers that every part uses.
import { logFailure } from '../../lib/diagnostics.mjs';
import { systemTimeZone } from '../../lib/kickoff-time.mjs';
import { createPageStore } from '../../lib/page-store.mjs';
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

// The panel's state, owned here: the views read it through `page` (which cannot be written) and
// change it only through the updates below.
const store = createPageStore({
  // The session, null while nobody is signed in.
  token: null,
  // The games of the last poll, with the odds the relay merged into them since.
  allGames: [],
  showOnlyLive: false,
  // Whether the games tab and the favourites tab show their games in league folders.
  folderView: false,
  folderViewFav: false,
  // The leagues the user chose to see, and whether a choice was stored at start-up (without one,
  // every league a poll brings is shown).
  selectedLeagues: new Map(),
  hadLeaguePrefsAtStartup: true,
  favoriteGames: [],
  selectedTimezone: systemTimeZone(),
  appLanguage: 'en',
  activeTab: 'games',
});
export const page = store.state;

export function setToken(token) { store.change({ token }); }
export function setAllGames(allGames) { store.change({ allGames }); }
export function storeShowOnlyLive(showOnlyLive) { store.change({ showOnlyLive }); }
export function setFolderView(folderView) { store.change({ folderView }); }
export function setFolderViewFav(folderViewFav) { store.change({ folderViewFav }); }
export function setSelectedLeagues(selectedLeagues) { store.change({ selectedLeagues }); }
export function setFavoriteGames(favoriteGames) { store.change({ favoriteGames }); }
export function setSelectedTimezone(selectedTimezone) { store.change({ selectedTimezone }); }
export function setAppLanguage(appLanguage) { store.change({ appLanguage }); }
export function setActiveTab(activeTab) { store.change({ activeTab }); }

// The league choice and the favourites stored in the settings; whether a league choice was stored
// decides for the rest of the session whether new leagues are shown at once.
export function restoreLeaguePrefs(selectedLeagues, favoriteGames) {
  store.change({ selectedLeagues, hadLeaguePrefsAtStartup: selectedLeagues.size > 0, favoriteGames });
}

// League folders the user has closed; they stay closed while the list is
// rebuilt by the polls, and open again when the view is switched.
export const collapsedGameFolders = new Set();
export const collapsedFavFolders = new Set();

// The page's drawing requests. A part that changed what a list shows asks for
// it with requestRender: 'games' and 'favorites' (with inNextFrame, as
// renderGames and renderFavorites take it), 'leagues', and 'settings' for the
// overlay settings form, which is saved; init.js subscribes the steps.
export const { subscribe, requestRender } = store;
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
  const text = translateText(page.appLanguage, key);
  return text === undefined ? key : text;
}
