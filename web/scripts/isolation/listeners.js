// The card's listeners on the window and the document. A page that writes its document anew
// (`document.open()`) takes every listener of the window and the document away, the card's with
// them: the card adds them again as it answers the new document (page-renewal.js), before the new
// document's own scripts run. Adding again a listener that is still in place adds nothing (the engine
// keeps one of each), so they are all added again after any renewal.
const HELD = [];

function targetOf(name) {
  return name === 'window' ? window : document;
}

// Adds a listener to 'window' or 'document' and keeps it for listenAgain().
export function listenOn(target, type, listener, options) {
  HELD.push([target, type, listener, options]);
  targetOf(target).addEventListener(type, listener, options);
}

export function listenAgain() {
  for (const [target, type, listener, options] of HELD) targetOf(target).addEventListener(type, listener, options);
}
