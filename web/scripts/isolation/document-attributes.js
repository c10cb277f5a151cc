// One observer of the document's attributes for the card's parts that answer a page's change of an
// attribute anywhere in it (a dialog opened, an element made inert): each observer of the whole
// document has the engine look for it on every change of the page's, a long list's too.
const ANSWERS = new Map();
let observer = null;

// `answer(record)` runs for every change of the attribute `name` in the document.
export function answerAttribute(name, answer) {
  ANSWERS.set(name, answer);
  observer ??= new MutationObserver((records) => {
    for (const record of records) {
      const answerOf = ANSWERS.get(record.attributeName);
      if (answerOf) answerOf(record);
    }
  });
  observer.observe(document, { attributes: true, attributeFilter: [...ANSWERS.keys()], subtree: true });
}
