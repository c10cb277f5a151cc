import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PANEL_SETTINGS_TEXTS, TRANSLATIONS, appLanguageOf, eventDisplayName, favSummaryText, gamesCountText, gamesSummaryText, translateText,
} from '../lib/texts.mjs';
import { EVENT_CONFIG } from '../lib/event-keys.mjs';
import { nextMainZoom } from '../lib/panel-zoom.mjs';

test('three tables with the same keys', () => {
  const keys = (lang) => Object.keys(TRANSLATIONS[lang]).sort();
  assert.deepEqual(keys('pt'), keys('en'));
  assert.deepEqual(keys('es'), keys('en'));
  assert.equal(PANEL_SETTINGS_TEXTS.length, 73);
  assert.ok(['en', 'pt', 'es'].every((l) => Object.values(TRANSLATIONS[l]).every((t) => typeof t === 'string' && t !== '')));
});

test('texts by language, unknown languages and keys', () => {
  const cases = [
    ['pt', 'tabGames', 'Jogos'], ['pt', 'tabSettings', 'Configurações'], ['es', 'tabSettings', 'Ajustes'],
    ['pt', 'noFavGames', 'Nenhum jogo favorito. Clique na estrela de um jogo para adicionar.'],
    ['en', 'msg_whistle', 'Half / Full time'], ['es', 'suspended', 'Mercado suspendido'], ['pt', 'none', 'Nenhum'],
    ['es', 'oddsModeFair', 'Solo justa (sin juice)'], ['en', 'overlayAlwaysOnTop', ' Overlay always on top'],
    ['fr', 'tabGames', 'Games'], [undefined, 'live', 'Live'], ['constructor', 'tabGames', 'Games'],
    ['en', 'constructor', undefined], ['en', '__proto__', undefined], ['en', 'toString', undefined], ['en', 42, undefined],
  ];
  for (const [lang, key, want] of cases) assert.equal(translateText(lang, key), want, `${lang} ${key}`);
  assert.deepEqual(['pt', 'es', 'de', '', null].map(appLanguageOf), ['pt', 'es', 'en', 'en', 'en']);
});

test('event names come from the event-key table', () => {
  for (const row of EVENT_CONFIG) assert.equal(TRANSLATIONS.pt[row.key], row.names.pt);
  assert.equal(eventDisplayName('msg_goal', 'es'), 'Gol');
  assert.equal(eventDisplayName('msg_awaydanger', 'en'), 'msg_awaydanger');
});

test('counts and summaries', () => {
  assert.equal(gamesSummaryText(12, 240), '12 / 240');
  assert.equal(gamesCountText(1, 'en'), '1 game');
  assert.equal(gamesCountText(2, 'pt'), '2 jogos');
  assert.equal(gamesCountText(0, 'es'), '0 juegos');
  assert.equal(favSummaryText(3, 'es'), '3 juegos favoritos');
});

test('wheel zoom', () => {
  let z = 1;
  for (let i = 0; i < 3; i++) z = nextMainZoom(z, -100);
  assert.ok(Math.abs(z - 1.331) < 1e-9);
  assert.equal(nextMainZoom(9.5, -1), 10);
  assert.equal(nextMainZoom(0.21, 1), 0.2);
  assert.ok(Math.abs(nextMainZoom(1.5, -1) - 1.65) < 1e-9);
  assert.ok(Math.abs(nextMainZoom(NaN, 1) - 1 / 1.1) < 1e-9, 'a zoom that is not a number counts as 1');
});
