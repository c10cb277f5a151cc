// Runs `then` once the document has a root element: at once when it has one, otherwise as soon as
// the parser inserts it. A script injected the moment a load starts can run before the root
// element exists; the observer fires in the same task as the insertion, before anything is
// painted, and needs no timer.
export function whenRootExists(then) {
  if (document.documentElement) {
    then();
    return;
  }
  const observer = new MutationObserver(() => {
    if (!document.documentElement) return;
    observer.disconnect();
    then();
  });
  observer.observe(document, { childList: true });
}
