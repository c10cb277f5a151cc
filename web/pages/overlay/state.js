// The overlay page's state: who it is (read once at start), its settings,
// the game's merged odds record and the last commentary delivery, which the
// commentary mode fills and whose clock and score the odds rows use.
import { logFailure } from '../../lib/diagnostics.mjs';
import { overlayIdentity, overlayOddsKey, overlaySettingsDefaults } from '../../lib/overlay-odds.mjs';
import { createRenderRequests } from '../../lib/render-requests.mjs';

export const identity = overlayIdentity(window, new URLSearchParams(window.location.search));
export const oddsKey = overlayOddsKey(identity.gameUrl);
export let settings = overlaySettingsDefaults();
export function setSettings(value) { settings = value; }
export let oddsRecord = Object.create(null);
export function setOddsRecord(value) { oddsRecord = value; }
export let lastDelivery = null;
export function setLastDelivery(value) { lastDelivery = value; }
export let stateSoundMemory = { stoppage: '', varActive: false };
export function setStateSoundMemory(value) { stateSoundMemory = value; }
export let soundsMuted = false;
export function setSoundsMuted(value) { soundsMuted = value; }
// Whether the commentary window's odds are popped out into the game's odds window.
export let oddsPoppedOut = false;
export function setOddsPoppedOut(value) { oddsPoppedOut = value; }
// The page's drawing requests: a part that changed the window's content asks for the commentary
// list's viewport ('commentary viewport') or the window's height ('overlay height') to be fitted
// again; init.js subscribes the steps that do it.
export const { subscribe, requestRender } = createRenderRequests();
// Hooks through which a mode adds its own steps to the shared ones.
export const afterSettingsLoad = [];
export const afterOddsRecord = [];

export function byId(id) {
  return document.getElementById(id);
}

// Sets one inline style property of `el` unless the page last set it to the
// same value: refreshes on every delivery then cost no style work when nothing
// changed. (Read back, the browser's form of a value can differ from the one
// written, so the written values are remembered instead.) Answers whether it
// wrote.
const writtenStyles = new WeakMap();
export function setStyle(el, property, value) {
  let memo = writtenStyles.get(el);
  if (!memo) {
    memo = Object.create(null);
    writtenStyles.set(el, memo);
  }
  if (memo[property] === value) return false;
  memo[property] = value;
  el.style[property] = value;
  return true;
}

export function bridge() {
  return window.tarvik && typeof window.tarvik.invoke === 'function' ? window.tarvik : null;
}

// A command call whose failure the page can go on without (a window that is closing, a setting
// that could not be saved): the failure leaves one console line and the call answers undefined.
export async function callQuietly(name, args) {
  const api = bridge();
  if (!api) return undefined;
  try {
    return await api.invoke(name, args || {});
  } catch (error) {
    logFailure('overlay', name)(error);
    return undefined;
  }
}

export function deliveryText(field) {
  const value = lastDelivery && typeof lastDelivery === 'object' ? lastDelivery[field] : undefined;
  return typeof value === 'string' ? value : '';
}
