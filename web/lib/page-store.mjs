import { createRenderRequests } from './render-requests.mjs';

// A page's state with one owner. `state` reads the current values and cannot be written (a write
// to it is a TypeError, modules being strict); only `change(values)` replaces them, and the page's
// state module wraps it in a few named updates. The store also carries the page's drawing
// requests (`subscribe`, `requestRender` of render-requests.mjs).
export function createPageStore(initial) {
  const values = { ...initial };
  const state = {};
  for (const key of Object.keys(values)) {
    Object.defineProperty(state, key, { enumerable: true, get: () => values[key] });
  }
  Object.freeze(state);
  const { subscribe, requestRender } = createRenderRequests();
  return Object.freeze({
    state,
    // Replaces the named values; a name the page's state does not hold is left out, and
    // `change` answers false.
    change(changes) {
      let known = true;
      for (const [key, value] of Object.entries(changes)) {
        if (Object.hasOwn(values, key)) values[key] = value;
        else known = false;
      }
      return known;
    },
    subscribe,
    requestRender,
  });
}
