import { whenRootExists } from '../root-element.js';

// Style elements added to the widget page, each once by its id: to the head, or to the root
// element while the page has no head yet. A page that has not even a root element yet (a script
// run the moment its load starts) gets the style as soon as the root element appears.
export function addStyleOnce(id, css) {
  whenRootExists(() => {
    if (document.getElementById(id)) return;
    const style = document.createElement('style');
    style.id = id;
    style.textContent = css;
    (document.head || document.documentElement).appendChild(style);
  });
}

export function removeElementById(id) {
  const element = document.getElementById(id);
  if (element) element.remove();
}
