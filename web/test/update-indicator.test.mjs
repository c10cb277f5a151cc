import { test } from 'node:test';
import assert from 'node:assert/strict';
import { updateText, nextCheckDelay, CHECK_EVERY_MS, BACKOFF_EVERY_MS } from '../lib/update-indicator.mjs';

test('the indicator texts in each language, English for an unknown one', () => {
  const cases = [
    ['en', 'ready', 'Update available: Tarvik Skelmar 2.2.17. Click to install and restart.'],
    ['pt', 'ready', 'Atualização disponível: Tarvik Skelmar 2.2.17. Clique para instalar e reiniciar.'],
    ['es', 'ready', 'Actualización disponible: Tarvik Skelmar 2.2.17. Haga clic para instalar y reiniciar.'],
    ['en', 'busy', 'Downloading the update...'],
    ['pt', 'busy', 'A descarregar a atualização...'],
    ['es', 'busy', 'Descargando la actualización...'],
    ['en', 'failed', 'The update could not be installed. Click to try again.'],
    ['pt', 'failed', 'Não foi possível instalar a atualização. Clique para tentar de novo.'],
    ['es', 'failed', 'No se pudo instalar la actualización. Haga clic para intentarlo de nuevo.'],
    ['fr', 'busy', 'Downloading the update...'],
    [undefined, 'ready', 'Update available: Tarvik Skelmar 2.2.17. Click to install and restart.'],
    ['__proto__', 'failed', 'The update could not be installed. Click to try again.'],
  ];
  for (const [lang, kind, text] of cases) assert.equal(updateText(lang, kind, '2.2.17'), text, `${lang} ${kind}`);
});

test('checks come about once a minute, every five minutes after three failures in a row', () => {
  assert.equal(nextCheckDelay(0, 0.5), CHECK_EVERY_MS);
  assert.equal(nextCheckDelay(0, 0), 50000);
  assert.ok(nextCheckDelay(0, 0.999999) < 70000 && nextCheckDelay(0, 0.999999) > 69999);
  assert.equal(nextCheckDelay(2, 0.5), 60000);
  assert.equal(nextCheckDelay(3, 0.5), BACKOFF_EVERY_MS);
  assert.equal(nextCheckDelay(7, 0), 290000);
});
