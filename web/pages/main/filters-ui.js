// The games tab's controls row: search, LIVE, view toggle, the filters
// dropdown with its operators and arrows, hide odds, and the saved filters.
import {
  FILTER_FIELD_BOUNDS, FILTER_INPUT_IDS, FILTER_OP_IDS, FILTER_STATE_IDS, GOAL_DIFF_OP_IDS, clearedFilterState,
  deleteSavedFilter, filterOpSymbol, filtersActive, nextGoalDiffOp, nextOddsOp, readSavedFilters, restoredFilterState,
  saveFilterEntry, stepFilterField,
} from '../../lib/filters.mjs';
import { reshapeLists, setViewIcon } from './list-view.js';
import {
  byId, collapsedGameFolders, el, page, readStorage, requestRender, setFolderView, storeShowOnlyLive, writeStorage,
} from './state.js';

const renderGames = () => requestRender('games');

// The filter controls as a snapshot.
export function getFilterState() {
  const state = { inputs: {}, ops: {}, states: {}, live: page.showOnlyLive };
  for (const id of FILTER_INPUT_IDS) state.inputs[id] = byId(id).value;
  for (const id of FILTER_OP_IDS) state.ops[id] = byId(id).dataset.op;
  for (const id of FILTER_STATE_IDS) state.states[id] = byId(id).checked;
  return state;
}

function setOp(id, op) {
  const button = byId(id);
  button.dataset.op = op;
  button.textContent = filterOpSymbol(op, GOAL_DIFF_OP_IDS.includes(id));
}

export function setShowOnlyLive(on) {
  storeShowOnlyLive(on);
  byId('liveFilter').classList.toggle('checked', on);
  byId('liveFilter').setAttribute('aria-pressed', String(on));
}

// Puts a snapshot into the controls (through the restore rules) and rebuilds.
function applyFilterState(saved) {
  if (saved === null || saved === undefined) return;
  const state = restoredFilterState(getFilterState(), saved);
  for (const id of FILTER_INPUT_IDS) byId(id).value = state.inputs[id];
  for (const id of FILTER_OP_IDS) setOp(id, state.ops[id]);
  for (const id of FILTER_STATE_IDS) byId(id).checked = state.states[id];
  setShowOnlyLive(state.live);
  renderGames();
  updateFilterMark();
}

function updateFilterMark() {
  byId('filtersBtn').classList.toggle('active', filtersActive(getFilterState()));
}

function clearFilters() {
  const state = clearedFilterState(getFilterState());
  for (const id of FILTER_INPUT_IDS) byId(id).value = state.inputs[id];
  for (const id of FILTER_OP_IDS) setOp(id, state.ops[id]);
  for (const id of FILTER_STATE_IDS) byId(id).checked = state.states[id];
  renderGames();
  updateFilterMark();
}

function storedSavedFilters() {
  return readSavedFilters(readStorage('savedFilters'));
}

function saveCurrentFilter() {
  const nameField = byId('saveFilterName');
  const list = saveFilterEntry(storedSavedFilters(), nameField.value, getFilterState());
  if (list === null) {
    nameField.focus();
    return;
  }
  writeStorage('savedFilters', JSON.stringify(list));
  nameField.value = '';
  renderSavedFilterChips();
}

function renderSavedFilterChips() {
  const bar = byId('savedFiltersBar');
  const list = storedSavedFilters();
  if (list.length === 0) {
    bar.replaceChildren(el('span', { className: 'saved-empty', text: 'Sem filtros guardados — cria um no painel de filtros' }));
    return;
  }
  bar.replaceChildren(...list.map((entry, index) => el('span', { className: 'saved-chip' },
    el('button', { className: 'apply', text: entry.name, title: 'Aplicar: ' + entry.name, on: { click: () => applyFilterState(entry.state) } }),
    el('button', {
      className: 'del',
      text: '×',
      title: 'Apagar filtro',
      on: {
        click: () => {
          writeStorage('savedFilters', JSON.stringify(deleteSavedFilter(storedSavedFilters(), index)));
          renderSavedFilterChips();
        },
      },
    }))));
}

function applyHideOdds(on) {
  document.body.classList.toggle('hide-odds', on);
  // rows without their odds line are lower
  reshapeLists();
}

// Number fields get their own up and down arrows in place of the spinner.
function addFieldArrows(id) {
  const input = byId(id);
  const arrows = el('div', { className: 'arrows' });
  for (const [text, direction, title] of [['▲', 1, 'Up'], ['▼', -1, 'Down']]) {
    arrows.append(el('button', {
      text,
      title,
      attrs: { type: 'button', tabindex: '-1' },
      on: {
        click: () => {
          input.value = stepFilterField(id, input.value, direction);
          input.dispatchEvent(new Event('input', { bubbles: true }));
        },
      },
    }));
  }
  input.parentElement.append(arrows);
}

export function setupFilters() {
  byId('searchInput').addEventListener('input', () => renderGames());
  byId('liveFilter').addEventListener('click', () => {
    setShowOnlyLive(!page.showOnlyLive);
    renderGames();
  });
  byId('viewToggle').addEventListener('click', () => {
    setFolderView(!page.folderView);
    collapsedGameFolders.clear();
    setViewIcon(byId('viewToggle'), page.folderView);
    writeStorage('folderView', page.folderView ? '1' : '0');
    renderGames();
  });

  const dropdown = byId('filtersDropdown');
  byId('filtersBtn').addEventListener('click', () => {
    dropdown.hidden = !dropdown.hidden;
  });
  byId('filtersBtn').addEventListener('contextmenu', (event) => {
    event.preventDefault();
    clearFilters();
  });
  document.addEventListener('click', (event) => {
    if (!dropdown.hidden && !byId('filtersArea').contains(event.target)) dropdown.hidden = true;
  });

  for (const id of FILTER_INPUT_IDS) {
    byId(id).addEventListener('input', () => {
      renderGames();
      updateFilterMark();
    });
    if (Object.prototype.hasOwnProperty.call(FILTER_FIELD_BOUNDS, id)) addFieldArrows(id);
  }
  for (const id of FILTER_STATE_IDS) {
    byId(id).addEventListener('change', () => {
      renderGames();
      updateFilterMark();
    });
  }
  for (const id of FILTER_OP_IDS) {
    byId(id).addEventListener('click', () => {
      const op = byId(id).dataset.op;
      setOp(id, GOAL_DIFF_OP_IDS.includes(id) ? nextGoalDiffOp(op) : nextOddsOp(op));
      renderGames();
    });
  }
  byId('filterClear').addEventListener('click', clearFilters);

  const hideOdds = byId('filterHideOdds');
  hideOdds.checked = readStorage('hideOdds') === '1';
  applyHideOdds(hideOdds.checked);
  hideOdds.addEventListener('change', () => {
    applyHideOdds(hideOdds.checked);
    writeStorage('hideOdds', hideOdds.checked ? '1' : '0');
  });

  byId('saveFilterBtn').addEventListener('click', saveCurrentFilter);
  byId('saveFilterName').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') saveCurrentFilter();
  });
  renderSavedFilterChips();
  setViewIcon(byId('viewToggle'), page.folderView);
}
