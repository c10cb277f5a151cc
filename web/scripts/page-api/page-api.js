// The page API `window.tarvik`: program commands, events and the current window. Installed in the
// top frame only, by the program, before the page's own scripts run. On the program's own pages it
// lives in the page's world; on outside pages only in the program's private world.
//
// tools/bundle.mjs wraps this module into one function expression, (windowLabel, appPagesOnly) =>
// installPageApi(windowLabel, appPagesOnly), which the program calls with the window's label and
// whether the API is for the program's own pages only.
import { logFailure } from '../../lib/diagnostics.mjs';

export function installPageApi(windowLabel, appPagesOnly) {
  if (window.top !== window) return;
  if (appPagesOnly && window.location.origin !== 'tarvik://app') return;
  if (Object.prototype.hasOwnProperty.call(window, 'tarvik')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tarvik;
  if (!channel) return;

  // A call goes out as JSON text: the program reads text at once, where an object would be rebuilt
  // in a script context of its own and turned into text there. Every answer is {ok, value} or
  // {ok: false, error}; a failed call rejects with the error text.
  const post = (message) =>
    channel.postMessage(JSON.stringify(message)).then((reply) => {
      const answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  const plainArgs = (args) => (args === undefined || args === null ? {} : args);
  const invoke = (name, args) => post({ kind: 'command', name: String(name), args: plainArgs(args) });
  const builtin = (operation, args) => post({ kind: 'builtin', name: 'plugin:' + operation, args: plainArgs(args) });

  const listeners = new Map();
  const pending = new Map();  // event name -> listens not answered yet
  // The program hands an event's payload over as JSON text.
  const deliver = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(payloadText);
    for (const handler of Array.from(set)) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, '__tarvikDeliver', { value: deliver, writable: false, configurable: false });

  const api = Object.freeze({
    invoke,
    event: Object.freeze({
      // The program hands a page only the events it listens to: the first handler for a name tells
      // it so, and the name is given up when its last handler goes. A handler waiting for its
      // listen to be answered counts, so that another handler going meanwhile does not give the
      // name up under it.
      async listen(event, handler) {
        const name = String(event);
        pending.set(name, (pending.get(name) || 0) + 1);
        try {
          await builtin('event|listen', { event: name });
        } finally {
          pending.set(name, pending.get(name) - 1);
          if (pending.get(name) === 0) pending.delete(name);
        }
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(handler);
        return () => {
          const set = listeners.get(name);
          if (!set || !set.delete(handler) || set.size > 0) return;
          listeners.delete(name);
          if (!pending.has(name)) builtin('event|unlisten', { event: name }).catch(logFailure('bridge', `giving up ${name}`));
        };
      },
      emit: (event, payload) => builtin('event|emit', { event: String(event), payload: payload === undefined ? null : payload }),
      emitTo: (target, event, payload) =>
        builtin('event|emit_to', { target: String(target), event: String(event), payload: payload === undefined ? null : payload }),
    }),
    window: Object.freeze({
      label: windowLabel,
      minimize: () => builtin('window|minimize'),
      toggleMaximize: () => builtin('window|toggle_maximize'),
      isMaximized: () => builtin('window|is_maximized'),
      close: () => builtin('window|close'),
      startDragging: () => builtin('window|start_dragging'),
      setSize: (width, height) => builtin('window|set_size', { width, height }),
      innerSize: () => builtin('window|inner_size'),
      outerSize: () => builtin('window|outer_size'),
      outerPosition: () => builtin('window|outer_position'),
      scaleFactor: () => builtin('window|scale_factor'),
      setZoom: (zoom) => builtin('webview|set_webview_zoom', { zoom }),
    }),
    app: Object.freeze({
      version: () => builtin('app|version'),
      name: () => builtin('app|name'),
    }),
  });
  Object.defineProperty(window, 'tarvik', { value: api, writable: false, configurable: false, enumerable: false });
}
