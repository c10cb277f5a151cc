// The overlay page's state: who it is (read once at start), its settings,
// the game's merged odds record and the last commentary delivery, which the
// commentary mode fills and whose clock and score the odds rows use.
import { logFailure } from '../../lib/diagnostics.mjs';
import { overlayCommentaryDefaults } from '../../lib/overlay-commentary.mjs';
import { overlayIdentity, overlayOddsKey, overlaySettingsDefaults } from '../../lib/overlay-odds.mjs';
import { createPageStore } from '../../lib/page-store.mjs';

export const identity = overlayIdentity(window, new URLSearchParams(window.location.search));
export const oddsKey = overlayOddsKey(identity.gameUrl);
// The page's state, owned here: the parts read it through `overlay` (which cannot be written)
// and change it only through the updates below.
const store = createPageStore({
  // The settings shared by both modes, and those of the commentary mode.
  settings: overlaySettingsDefaults(),
  commentarySettings: overlayCommentaryDefaults(),
  // The game's odds record, merged from the odds connection's messages.
  oddsRecord: Object.create(null),
  lastDelivery: null,
  // What the stoppage and VAR sounds last played for.
  stateSoundMemory: { stoppage: '', varActive: false },
  soundsMuted: false,
  // Whether the commentary window's odds are popped out into the game's odds window.
  oddsPoppedOut: false,
});
export const overlay = store.state;

export function setSettings(settings) { store.change({ settings }); }
export function setCommentarySettings(commentarySettings) { store.change({ commentarySettings }); }
export function setOddsRecord(oddsRecord) { store.change({ oddsRecord }); }
export function setLastDelivery(lastDelivery) { store.change({ lastDelivery }); }
export function setStateSoundMemory(stateSoundMemory) { store.change({ stateSoundMemory }); }
export function setSoundsMuted(soundsMuted) { store.change({ soundsMuted }); }
export function setOddsPoppedOut(oddsPoppedOut) { store.change({ oddsPoppedOut }); }

// The page's drawing requests: a part that changed the window's content asks for the commentary
// list's viewport ('commentary viewport') or the window's height ('overlay height') to be fitted
// again; init.js subscribes the steps that do it.
export const { subscribe, requestRender } = store;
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
  const delivery = overlay.lastDelivery;
  const value = delivery && typeof delivery === 'object' ? delivery[field] : undefined;
  return typeof value === 'string' ? value : '';
}
