// Ctrl+wheel steps the dashboard's zoom and reports it; the program stores it and applies it to
// the window. Without Ctrl the wheel scrolls as usual.
import { nextMomentumZoom } from '../../lib/momentum-zoom.mjs';
import { invokeCore, momentumSlot } from './momentum-core.js';

if (window.__momentumZoom === undefined) window.__momentumZoom = 1.0;

document.addEventListener('wheel', (event) => {
  if (!event.ctrlKey) return;
  event.preventDefault();
  const zoom = nextMomentumZoom(window.__momentumZoom, event.deltaY);
  window.__momentumZoom = zoom;
  invokeCore('save_momentum_zoom', { zoom, slotId: momentumSlot() });
}, { passive: false });
