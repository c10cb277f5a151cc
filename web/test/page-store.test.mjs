// A page's store: one owner of the page's state, read by the views and changed only through it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPageStore } from '../lib/page-store.mjs';

test('a page store reads the values it was last changed to, and only change replaces them', () => {
  const store = createPageStore({ token: null, games: [], language: 'en' });
  const { state } = store;
  assert.deepEqual({ ...state }, { token: null, games: [], language: 'en' });
  assert.equal(store.change({ token: 'abc', games: [1, 2] }), true);
  assert.equal(state.token, 'abc', 'the read view follows the change');
  assert.deepEqual(state.games, [1, 2]);
  assert.equal(state.language, 'en', 'a value left out of a change stays');
  assert.throws(() => { state.token = 'written'; }, TypeError, 'the read view cannot be written');
  assert.throws(() => { state.extra = 1; }, TypeError, 'nor grown');
  assert.equal(state.token, 'abc');
});

test('a change naming a value the page does not hold is refused for that name only', () => {
  const store = createPageStore({ muted: false });
  assert.equal(store.change({ muted: true, mutd: true }), false);
  assert.deepEqual({ ...store.state }, { muted: true });
});

test('the initial values are copied: changing the object given leaves the store alone', () => {
  const initial = { tab: 'games' };
  const store = createPageStore(initial);
  initial.tab = 'leagues';
  assert.equal(store.state.tab, 'games');
});

test('a page store carries its own drawing requests', () => {
  const first = createPageStore({});
  const second = createPageStore({});
  const ran = [];
  first.subscribe('games', (inNextFrame) => ran.push(['first', inNextFrame]));
  second.subscribe('games', () => ran.push(['second']));
  first.requestRender('games', true);
  assert.deepEqual(ran, [['first', true]]);
});
