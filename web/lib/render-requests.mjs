// A page's drawing requests: a part of the page that changed what another part shows asks for it
// to be drawn again with requestRender(topic, ...args), and the step that draws it, subscribed once
// by the module that wires the page, runs at once with those arguments. A part thus reaches the
// parts above it without importing them, and each page's modules import each other in one direction.
export function createRenderRequests() {
  const steps = new Map();
  return Object.freeze({
    // Runs `step` on every request of `topic`, after the steps subscribed before it; answers the
    // function that ends the subscription.
    subscribe(topic, step) {
      if (!steps.has(topic)) steps.set(topic, new Set());
      steps.get(topic).add(step);
      return () => steps.get(topic).delete(step);
    },
    requestRender(topic, ...args) {
      for (const step of Array.from(steps.get(topic) ?? [])) step(...args);
    },
  });
}
