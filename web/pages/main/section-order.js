// The drag-to-reorder list of the sections of a game window.
import {
  SECTION_KEYS, SECTION_LABELS, moveSectionKey, sectionOrderForList, sectionOrderText,
} from '../../lib/section-order.mjs';
import { byId, el, requestRender } from './state.js';

let draggedSection = null;

export function readSectionOrder() {
  const keys = Array.from(byId('settingSectionOrder').children, (li) => li.dataset.key);
  return sectionOrderText(keys);
}

function renumberSectionOrder() {
  Array.from(byId('settingSectionOrder').children).forEach((li, i) => {
    li.querySelector('.pos').textContent = i + 1 + '.';
  });
}

export function applySectionOrderToList(csv) {
  const list = byId('settingSectionOrder');
  for (const key of sectionOrderForList(csv)) {
    const li = list.querySelector('li[data-key="' + key + '"]');
    if (li) list.append(li);
  }
  renumberSectionOrder();
}

function clearDropMarks() {
  for (const li of byId('settingSectionOrder').children) li.classList.remove('drop-above', 'drop-below');
}

export function buildSectionOrderList() {
  const list = byId('settingSectionOrder');
  list.replaceChildren(...SECTION_KEYS.map((key) => {
    const li = el('li', { attrs: { draggable: 'true', 'data-key': key } },
      el('span', { className: 'grip', text: '⋮⋮' }),
      el('span', { className: 'pos' }),
      el('span', { text: SECTION_LABELS[key] }));
    li.addEventListener('dragstart', (event) => {
      draggedSection = key;
      li.classList.add('dragging');
      event.dataTransfer.effectAllowed = 'move';
      event.dataTransfer.setData('text/plain', key);
    });
    li.addEventListener('dragend', () => {
      draggedSection = null;
      li.classList.remove('dragging');
      clearDropMarks();
    });
    li.addEventListener('dragover', (event) => {
      if (draggedSection === null) return;
      event.preventDefault();
      const box = li.getBoundingClientRect();
      const lower = event.clientY > box.top + box.height / 2;
      clearDropMarks();
      if (draggedSection !== key) li.classList.add(lower ? 'drop-below' : 'drop-above');
    });
    li.addEventListener('drop', (event) => {
      event.preventDefault();
      clearDropMarks();
      if (draggedSection === null || draggedSection === key) return;
      const box = li.getBoundingClientRect();
      const lower = event.clientY > box.top + box.height / 2;
      const keys = moveSectionKey(Array.from(list.children, (node) => node.dataset.key), draggedSection, key, lower);
      for (const k of keys) list.append(list.querySelector('li[data-key="' + k + '"]'));
      renumberSectionOrder();
      requestRender('settings');
    });
    return li;
  }));
  renumberSectionOrder();
}
