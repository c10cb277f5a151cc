// Style elements added to the widget page, each once by its id: to the head, or to the root
// element while the page has no head yet. A page that has not even a root element yet (a script
// run the moment its load starts) gets the style as soon as the root element appears.
export function addStyleOnce(id, css) {
  if (document.getElementById(id)) return;
  const parent = document.head || document.documentElement;
  if (!parent) {
    whenRootExists(() => addStyleOnce(id, css));
    return;
  }
  const style = document.createElement('style');
  style.id = id;
  style.textContent = css;
  parent.appendChild(style);
}

function whenRootExists(then) {
  const observer = new MutationObserver(() => {
    if (!document.documentElement) return;
    observer.disconnect();
    then();
  });
  observer.observe(document, { childList: true });
}

export function removeElementById(id) {
  const element = document.getElementById(id);
  if (element) element.remove();
}
