// The overlay page's state: who it is (read once at start), its settings,
// the game's merged odds record and the last commentary delivery, which the
// commentary mode fills and whose clock and score the odds rows use.

const identity = overlayIdentity(window, new URLSearchParams(window.location.search));
const oddsKey = overlayOddsKey(identity.gameUrl);
let settings = overlaySettingsDefaults();
let oddsRecord = Object.create(null);
let lastDelivery = null;
let stateSoundMemory = { stoppage: '', varActive: false };
let soundsMuted = false;
// Hooks through which a mode adds its own steps to the shared ones.
const afterSettingsLoad = [];
const afterOddsRecord = [];

function byId(id) {
  return document.getElementById(id);
}

// Sets one inline style property of `el` unless the page last set it to the
// same value: refreshes on every delivery then cost no style work when nothing
// changed. (Read back, the browser's form of a value can differ from the one
// written, so the written values are remembered instead.) Answers whether it
// wrote.
const writtenStyles = new WeakMap();
function setStyle(el, property, value) {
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

function bridge() {
  return window.tarvik && typeof window.tarvik.invoke === 'function' ? window.tarvik : null;
}

// A command call whose failure the page ignores: answers undefined then.
async function callQuietly(name, args) {
  const api = bridge();
  if (!api) return undefined;
  try {
    return await api.invoke(name, args || {});
  } catch {
    return undefined;
  }
}

function deliveryText(field) {
  const value = lastDelivery && typeof lastDelivery === 'object' ? lastDelivery[field] : undefined;
  return typeof value === 'string' ? value : '';
}
