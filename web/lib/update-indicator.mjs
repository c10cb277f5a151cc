// The games panel's update indicator: its texts in the three languages and the pace of its
// checks (about once a minute, every five minutes after three failed checks in a row).
import { frozenTable, hasOwnEntry } from './own.mjs';

export const CHECK_EVERY_MS = 60000;
export const BACKOFF_EVERY_MS = 300000;
export const FAILS_BEFORE_BACKOFF = 3;

// [language, ready (before the version), ready (after it), busy, failed]
export const UPDATE_TEXT = frozenTable(Object.fromEntries([
  ['en', 'Update available: Tarvik Skelmar ', '. Click to install and restart.', 'Downloading the update...',
    'The update could not be installed. Click to try again.'],
  ['pt', 'Atualização disponível: Tarvik Skelmar ', '. Clique para instalar e reiniciar.', 'A descarregar a atualização...',
    'Não foi possível instalar a atualização. Clique para tentar de novo.'],
  ['es', 'Actualización disponible: Tarvik Skelmar ', '. Haga clic para instalar y reiniciar.', 'Descargando la actualización...',
    'No se pudo instalar la actualización. Haga clic para intentarlo de nuevo.'],
].map(([lang, before, after, busy, failed]) => [lang, Object.freeze({ before, after, busy, failed })])));

// The indicator's text of `kind` ('ready', 'busy' or 'failed') in `lang`, English when unknown.
export function updateText(lang, kind, version = '') {
  const t = hasOwnEntry(UPDATE_TEXT, lang) ? UPDATE_TEXT[lang] : UPDATE_TEXT.en;
  if (kind === 'ready') return t.before + version + t.after;
  return kind === 'busy' ? t.busy : t.failed;
}

// Milliseconds until the next check after `failures` failed checks in a row; `random` is in [0, 1).
export function nextCheckDelay(failures, random) {
  const base = failures >= FAILS_BEFORE_BACKOFF ? BACKOFF_EVERY_MS : CHECK_EVERY_MS;
  return base + (random * 20 - 10) * 1000;
}
