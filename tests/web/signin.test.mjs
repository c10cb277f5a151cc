// The sign-in page in Chromium with a stand-in bridge and a service double: its views and window
// fitting, languages, saved sign-in, e-mail sign-in, outdated-version box, partner sign-on (on a
// fake clock) and account creation. Every text from the service must show as text, never markup.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, resizeOwnWindow, waitUntil, SERVICE_BASE_URL } from './harness.mjs';

// The page's texts, by key and language, as the user must see them.
const TEXTS = {
  usernamePlaceholder: { en: 'Enter your username', pt: 'Digite o seu nome de utilizador', es: 'Introduzca su nombre de usuario' },
  passwordPlaceholder: { en: 'Enter your password', pt: 'Digite a sua senha', es: 'Introduzca su contraseña' },
  forgotPassword: { en: 'Forgot password ?', pt: 'Esqueceu a senha ?', es: '¿Olvidó la contraseña?' },
  loginButton: { en: 'Login', pt: 'Entrar', es: 'Entrar' },
  loginOauth: { en: 'Login with Brenlow', pt: 'Entrar com Brenlow', es: 'Entrar con Brenlow' },
  loginPelvinor: { en: 'Login with Pelvinor', pt: 'Entrar com Pelvinor', es: 'Entrar con Pelvinor' },
  loginEmail: { en: 'Login with email', pt: 'Entrar com email', es: 'Entrar con email' },
  backButton: { en: 'Back', pt: 'Voltar', es: 'Atrás' },
  noAccountYet: { en: 'No account yet?', pt: 'Ainda não tem conta?', es: '¿Aún no tienes cuenta?' },
  createAccount: { en: 'Create account', pt: 'Criar conta', es: 'Crear cuenta' },
  registerHeading: { en: 'Create your account', pt: 'Criar a sua conta', es: 'Crea tu cuenta' },
  emailLabel: { en: 'Email', pt: 'Email', es: 'Email' },
  passwordLabel: { en: 'Password', pt: 'Palavra-passe', es: 'Contraseña' },
  passwordMinLength: { en: 'Must have at least 8 characters', pt: 'Deve ter pelo menos 8 caracteres', es: 'Debe tener al menos 8 caracteres' },
  alreadyHaveAccount: { en: 'Already have an account?', pt: 'Já tem uma conta?', es: '¿Ya tienes una cuenta?' },
  signIn: { en: 'Sign in', pt: 'Entrar', es: 'Iniciar sesión' },
  closeAria: { en: 'Close', pt: 'Fechar', es: 'Cerrar' },
  loggingIn: { en: 'Logging in..', pt: 'A entrar..', es: 'Entrando..' },
  usernamePasswordRequired: { en: 'Username and password are required.', pt: 'Nome de utilizador e senha são obrigatórios.', es: 'Se requieren nombre de usuario y contraseña.' },
  loginFailed: { en: 'Login failed', pt: 'Falha no início de sessão', es: 'Error al iniciar sesión' },
  updateRequired: { en: 'Update required', pt: 'Atualização necessária', es: 'Actualización requerida' },
  updateDownloadBtn: { en: 'Download new version', pt: 'Descarregar nova versão', es: 'Descargar nueva versión' },
  emailPasswordRequired: { en: 'Email and password are required.', pt: 'Email e palavra-passe são obrigatórios.', es: 'Se requieren email y contraseña.' },
  creatingAccount: { en: 'Creating account..', pt: 'A criar conta..', es: 'Creando cuenta..' },
  registrationFailed: { en: 'Registration failed', pt: 'Falha ao criar conta', es: 'Error al crear la cuenta' },
  oauthOpenBrowser: { en: 'Complete login in the browser, then return here.', pt: 'Conclua o início de sessão no browser e volte aqui.', es: 'Complete el inicio de sesión en el navegador y vuelva aquí.' },
  updateCheckFailed: { en: 'Could not check for updates. You can log in as usual.', pt: 'Não foi possível verificar atualizações. Pode iniciar sessão normalmente.', es: 'No se pudo comprobar las actualizaciones. Puede iniciar sesión normalmente.' },
};
const NO_SUCH_COMMAND = (name) => `Command ${name} not found`;
// Where the page's paused clock stands when the page starts.
const CLOCK_START = new Date('2025-03-01T12:00:10Z');

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

function deferred() {
  let resolve;
  const promise = new Promise((done) => { resolve = done; });
  return { promise, resolve };
}

function signInAnswers(overrides = {}) {
  return {
    get_app_cache: { value: { language: null } },
    get_saved_login: { value: { username: null, password: null } },
    get_app_version: { value: '2.2.16' },
    get_machine_id: { value: 'c0ffee00-1111-4222-8333-444455556666' },
    set_overlay_window_size: resizeOwnWindow,
    set_app_cache: { value: null },
    open_url: { value: null },
    close_window: { value: null },
    open_main_window: { value: null },
    ...overrides,
  };
}

// Opens the sign-in page and waits until its saved state is applied (the update check is the
// last step of that). With `clock`, the page's time stands still from its first script on and
// moves only by page.clock.runFor.
async function openSignIn({ answers, clock = false, ...options } = {}) {
  const app = await env.open({ answers: signInAnswers(answers), ...(clock ? { clock: 'paused', clockTime: CLOCK_START } : {}),
    ...options });
  if (options.bridge !== false) await app.bridge.waitForCalls('update_check');
  return app;
}

// Runs `check` for every case of a table on one browser page, loaded again for each case with the
// options that `optionsOf` gives it (a new browser page per case would cost a second each).
async function forEachCase(cases, optionsOf, check, { then } = {}) {
  let app = null;
  try {
    for (const c of cases) {
      const options = optionsOf(c);
      if (app) {
        await app.restart({ answers: signInAnswers(options.answers), service: options.service });
        await app.bridge.waitForCalls('update_check');
      } else {
        app = await openSignIn(options);
      }
      if (then) await then(app);
      await check(app, c);
    }
  } finally {
    if (app) await app.close();
  }
}

const forEachRegisterCase = (cases, optionsOf, check) =>
  forEachCase(cases, optionsOf, check, { then: (app) => app.page.click('#linkRegister') });

const textOf = (page, selector) => page.textContent(selector);
const classOf = async (page, selector) => (await page.getAttribute(selector, 'class')) || '';
const shownView = (page) => page.evaluate(() => ['ssoView', 'emailView', 'registerView'].filter((id) => !document.getElementById(id).hidden));
const lastWindowSize = (app) => app.bridge.callsOf('set_overlay_window_size').at(-1);

// The window size once the page has stopped fitting it: every font loaded, two frames drawn with no
// new size asked for, and every size asked for applied.
async function settledWindowSize(app) {
  const sizeCalls = () => app.bridge.calls.filter((call) => call.name === 'set_overlay_window_size');
  await app.page.evaluate(() => document.fonts.ready);
  await waitUntil(async () => {
    const count = sizeCalls().length;
    await app.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return sizeCalls().length === count && sizeCalls().every((call) => call.answered);
  }, 'the window fitted');
  return lastWindowSize(app);
}

async function statusIs(page, selector, text) {
  await waitUntil(async () => (await textOf(page, selector)) === text, `${selector} to read ${JSON.stringify(text)}`);
}

// Nothing the service or the program said may have become an element.
async function assertNoMarkupIn(page, selector) {
  assert.equal(await page.evaluate((s) => document.querySelector(s).children.length, selector), 0, `${selector} holds elements`);
}

async function typeCredentials(page, username, password) {
  await page.click('#emailToggleBtn');
  await page.fill('#username', username);
  await page.fill('#password', password);
}

// ---------------------------------------------------------------------------------------------
// Start, views, title bar, window fitting

test('without the bridge the page says so and every control stays inert', async () => {
  const app = await openSignIn({ bridge: false });
  try {
    await statusIs(app.page, '#loginStatus', 'The program interface is not loaded. Open this page from within Tarvik Skelmar.');
    assert.equal(await classOf(app.page, '#loginStatus'), 'error');
    await app.page.click('#emailToggleBtn');
    await app.page.click('#oauthBtn');
    await app.page.click('.lang-btn[data-lang="pt"]');
    assert.deepEqual(await shownView(app.page), ['ssoView']);
    assert.equal(await textOf(app.page, '#oauthBtnLabel'), TEXTS.loginOauth.en);
    assert.equal(app.service.requests.length, 0);
    assert.deepEqual(app.pageErrors, []);
  } finally {
    await app.close();
  }
});

test('opens on the partner view with the version, the carried font and the logo; title bar drags and closes', async () => {
  const app = await openSignIn();
  const { page } = app;
  try {
    assert.deepEqual(await shownView(page), ['ssoView']);
    assert.equal(await page.isVisible('#titleBarBackBtn'), false);
    assert.equal(await page.title(), 'Tarvik Skelmar Login');
    await waitUntil(async () => (await page.$$eval('.version-label', (chips) => chips.map((c) => c.textContent))).every((t) => t === '2.2.16'), 'version chips');
    const assets = await page.evaluate(async () => {
      await document.fonts.ready;
      const logos = [...document.querySelectorAll('.brand img')];
      await Promise.all(logos.map((img) => img.decode().catch(() => {})));
      return {
        cairo: document.fonts.check('600 14px Cairo') && [...document.fonts].some((f) => f.family === 'Cairo' && f.status === 'loaded'),
        logos: logos.map((img) => [img.getAttribute('src'), img.alt, img.naturalWidth > 0]),
        shownLogoHeight: document.querySelector('#ssoView .brand img').getBoundingClientRect().height,
      };
    });
    assert.equal(assets.cairo, true, 'Cairo loads from /Fonts');
    for (const logo of assets.logos) assert.deepEqual(logo, ['/Images/tarvik-skelmar-logo-login.svg', 'Tarvik Skelmar', true]);
    assert.equal(assets.shownLogoHeight, 48);

    await page.dispatchEvent('#dragRegion', 'mousedown', { button: 0 });
    await app.bridge.waitForCalls('window.start_dragging');
    await page.click('#closeBtn');
    await app.bridge.waitForCalls('close_window');
    assert.deepEqual(app.blocked, []);
    assert.deepEqual(app.pageErrors, []);
    await app.screenshot('partner-view');
  } finally {
    await app.close();
  }
});

test('the version chip keeps its placeholder when the version cannot be read', async () => {
  const app = await openSignIn({ answers: { get_app_version: { error: 'no version' } } });
  try {
    assert.deepEqual(await app.page.$$eval('.version-label', (chips) => chips.map((c) => c.textContent)), ['2.1.0', '2.1.0', '2.1.0']);
  } finally {
    await app.close();
  }
});

test('views change through the title bar and links, and the window fits each view', async () => {
  const app = await openSignIn();
  const { page } = app;
  const fullSize = { label: 'login', width: 524, height: 600 };
  try {
    await page.click('#emailToggleBtn');
    assert.deepEqual(await shownView(page), ['emailView']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'username');
    assert.equal(await textOf(page, '#titleBarBackLabel'), 'Back');
    assert.deepEqual(lastWindowSize(app), fullSize);
    await app.screenshot('email-view');

    await page.click('#titleBarBackBtn');
    assert.deepEqual(await shownView(page), ['ssoView']);
    assert.equal(await page.isVisible('#titleBarBackBtn'), false);

    await page.click('#linkRegister');
    assert.deepEqual(await shownView(page), ['registerView']);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'regEmail');
    const fitted = await settledWindowSize(app);
    const footerBottom = await page.evaluate(() => document.querySelector('#registerView .login-footer').getBoundingClientRect().bottom);
    assert.deepEqual(fitted, { label: 'login', width: 524, height: Math.ceil(footerBottom) + 26 });
    assert.ok(fitted.height < 600, `the account-creation view is shorter than the partner view (${fitted.height})`);
    assert.equal(page.url().endsWith('/index.html'), true, 'links do not navigate');
    await app.screenshot('register-view');

    await page.click('#linkSignIn');
    assert.deepEqual(await shownView(page), ['ssoView']);
    assert.deepEqual(lastWindowSize(app), fullSize);
    await page.click('#linkRegister');
    await page.click('#titleBarBackBtn');
    assert.deepEqual(lastWindowSize(app), fullSize, 'back from account creation restores 524 x 600');
  } finally {
    await app.close();
  }
});

// ---------------------------------------------------------------------------------------------
// Languages and saved state

async function assertLanguage(page, lang) {
  const checked = await page.$$eval('.lang-btn.checked', (buttons) => buttons.map((b) => b.dataset.lang));
  assert.deepEqual(checked, [lang, lang], `${lang} is checked in both capsules`);
  const shown = await page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return {
      usernamePlaceholder: document.getElementById('username').placeholder,
      passwordPlaceholder: document.getElementById('password').placeholder,
      forgotPassword: text('linkForgot'),
      loginButton: text('loginBtn'),
      loginOauth: [text('oauthBtnLabel'), document.getElementById('oauthBtn').getAttribute('aria-label')],
      loginPelvinor: [text('pelvinorBtnLabel'), document.getElementById('pelvinorBtn').getAttribute('aria-label')],
      loginEmail: text('emailToggleLabel'),
      backButton: text('titleBarBackLabel'),
      noAccountYet: text('signupText'),
      createAccount: [text('linkRegister'), text('registerBtn')],
      registerHeading: text('registerHeading'),
      emailLabel: text('regEmailLabel'),
      passwordLabel: text('regPasswordLabel'),
      passwordMinLength: text('regPasswordErrorText'),
      alreadyHaveAccount: text('alreadyHaveText'),
      signIn: text('linkSignIn'),
      closeAria: document.getElementById('closeBtn').getAttribute('aria-label'),
      logos: document.querySelectorAll('.partner-pill svg').length,
      untranslated: [document.title, document.querySelector('.divider').textContent, document.getElementById('titleBarBackBtn').getAttribute('aria-label'),
        [...document.querySelectorAll('.lang-btn')].map((b) => b.textContent).join(' ')],
    };
  });
  const pair = (key) => [TEXTS[key][lang], TEXTS[key][lang]];
  assert.deepEqual(shown, {
    usernamePlaceholder: TEXTS.usernamePlaceholder[lang],
    passwordPlaceholder: TEXTS.passwordPlaceholder[lang],
    forgotPassword: TEXTS.forgotPassword[lang],
    loginButton: TEXTS.loginButton[lang],
    loginOauth: pair('loginOauth'),
    loginPelvinor: pair('loginPelvinor'),
    loginEmail: TEXTS.loginEmail[lang],
    backButton: TEXTS.backButton[lang],
    noAccountYet: TEXTS.noAccountYet[lang],
    createAccount: pair('createAccount'),
    registerHeading: TEXTS.registerHeading[lang],
    emailLabel: TEXTS.emailLabel[lang],
    passwordLabel: TEXTS.passwordLabel[lang],
    passwordMinLength: TEXTS.passwordMinLength[lang],
    alreadyHaveAccount: TEXTS.alreadyHaveAccount[lang],
    signIn: TEXTS.signIn[lang],
    closeAria: TEXTS.closeAria[lang],
    logos: 2,
    untranslated: ['Tarvik Skelmar Login', 'OR', 'Back', 'PT ES EN PT ES EN'],
  });
}

test('the saved language opens the page in it; anything else, or no settings, in English', async () => {
  const cases = [
    { cache: { value: { language: 'es' } }, lang: 'es' },
    { cache: { value: { language: 'pt' } }, lang: 'pt' },
    { cache: { value: { language: 'en' } }, lang: 'en' },
    { cache: { value: { language: 'fr' } }, lang: 'en' },
    { cache: { value: { language: null } }, lang: 'en' },
    { cache: { error: 'poisoned lock: another task failed inside' }, lang: 'en' },
  ];
  await forEachCase(cases, ({ cache }) => ({ answers: { get_app_cache: cache } }), async (app, { lang }) => {
    await assertLanguage(app.page, lang);
    // The update check still ran, and its failure note is in the page's language.
    await statusIs(app.page, '#loginStatus', TEXTS.updateCheckFailed[lang]);
    assert.equal(await classOf(app.page, '#loginStatus'), '');
  });
});

test('a language button switches every text, saves the choice and re-fits only the account-creation view', async () => {
  const app = await openSignIn();
  const { page } = app;
  try {
    for (const lang of ['pt', 'es', 'en']) {
      const sizes = app.bridge.callsOf('set_overlay_window_size').length;
      await page.click(`#ssoView .lang-btn[data-lang="${lang}"]`);
      await assertLanguage(page, lang);
      await waitUntil(() => app.bridge.callsOf('set_app_cache').some((c) => c.payload.language === lang), `language ${lang} saved`);
      assert.deepEqual(app.bridge.callsOf('set_app_cache').at(-1), { payload: { language: lang } });
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      assert.equal(app.bridge.callsOf('set_overlay_window_size').length, sizes, 'the partner view keeps 524 x 600');
    }

    await page.click('#linkRegister');
    await page.fill('#regPassword', 'short');
    await page.click('#registerBtn');
    await waitUntil(async () => (await page.isVisible('#regPasswordError')), 'inline password error');
    const sizes = app.bridge.callsOf('set_overlay_window_size').length;
    await page.click('#registerView .lang-btn[data-lang="pt"]');
    await assertLanguage(page, 'pt');
    await app.bridge.waitForCalls('set_overlay_window_size', sizes + 1);
    const { height } = await settledWindowSize(app);
    const footerBottom = await page.evaluate(() => document.querySelector('#registerView .login-footer').getBoundingClientRect().bottom);
    assert.equal(height, Math.ceil(footerBottom) + 26);
    await app.screenshot('register-view-pt');
  } finally {
    await app.close();
  }
});

test('a saved sign-in fills the e-mail fields while the page stays on the partner view', async () => {
  const cases = [
    { saved: { value: { username: 'ana@example.com', password: ' secret ' } }, fields: ['ana@example.com', ' secret '] },
    { saved: { value: { username: 'ana', password: null } }, fields: ['ana', ''] },
    { saved: { value: { username: '', password: '' } }, fields: ['', ''] },
    { saved: { value: null }, fields: ['', ''] },
    { saved: { error: 'Not allowed from this window.' }, fields: ['', ''] },
  ];
  await forEachCase(cases, ({ saved }) => ({ answers: { get_saved_login: saved } }), async (app, { saved, fields }) => {
    assert.deepEqual(await shownView(app.page), ['ssoView']);
    assert.deepEqual([await app.page.inputValue('#username'), await app.page.inputValue('#password')], fields, JSON.stringify(saved));
  });
});

test('the start-up update check: a failure leaves a neutral note, unless a sign-in has started', async () => {
  // The program answers the check.
  let app = await openSignIn({ answers: { update_check: { value: null } } });
  try {
    assert.equal(await textOf(app.page, '#loginStatus'), '');
    assert.deepEqual(app.bridge.callsOf('update_check'), [{ timeoutSecs: 8 }]);
  } finally {
    await app.close();
  }
  // The check is still running when the user starts signing in; then it fails.
  const check = deferred();
  app = await openSignIn({ answers: { update_check: () => check.promise } });
  try {
    await app.page.click('#emailToggleBtn');
    await app.page.click('#loginBtn');
    await statusIs(app.page, '#loginStatus', TEXTS.usernamePasswordRequired.en);
    check.resolve({ error: NO_SUCH_COMMAND('update_check') });
    await app.bridge.waitForAnswers('update_check');
    assert.equal(await textOf(app.page, '#loginStatus'), TEXTS.usernamePasswordRequired.en);
  } finally {
    await app.close();
  }
});

test('while an update installs, no sign-in action does anything', async () => {
  // The install never answers, so the update stays in progress. The overlay keeps the pointer away,
  // so the actions are sent to the controls directly: the page itself must refuse them too.
  const app = await openSignIn({
    answers: {
      update_check: { value: { version: '2.2.17', current_version: '2.2.16', notes: null } },
      update_install: () => new Promise(() => {}),
    },
  });
  const { page } = app;
  try {
    await app.bridge.waitForCalls('update_install');
    await page.evaluate(() => {
      const byId = (id) => document.getElementById(id);
      byId('emailToggleBtn').click();
      byId('username').value = 'ana';
      byId('password').value = 'password1';
      byId('loginBtn').click();
      byId('password').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      byId('oauthBtn').click();
      byId('pelvinorBtn').click();
      byId('linkRegister').click();
      byId('regEmail').value = 'new@example.com';
      byId('regPassword').value = 'password1';
      byId('registerBtn').click();
    });
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    for (const name of ['login', 'get_machine_id', 'open_main_window']) assert.deepEqual(app.bridge.callsOf(name), [], name);
    assert.deepEqual(app.service.requests, []);
    for (const selector of ['#loginStatus', '#registerStatus']) assert.equal(await textOf(page, selector), '', selector);
    assert.equal(await textOf(page, '#loginBtn'), TEXTS.loginButton.en, 'the button never showed the sign-in under way');
  } finally {
    await app.close();
  }
});

// ---------------------------------------------------------------------------------------------
// E-mail sign-in

test('an e-mail sign-in sends the trimmed user name and the password as typed, saves both and opens the main window', async () => {
  const cases = [
    { version: { value: '2.2.16' }, sent: '2.2.16' },
    { version: { value: '' }, sent: undefined },
    { version: { error: 'no version' }, sent: undefined },
  ];
  await forEachCase(cases, ({ version }) => ({
      answers: {
        get_app_version: version,
        login: { value: { status: 'success', session_id: 'S-123', expires_in: 3600 } },
      },
    }), async (app, { sent }) => {
    await typeCredentials(app.page, '  ana@example.com  ', ' pass word ');
    await app.page.click('#loginBtn');
    await app.bridge.waitForCalls('open_main_window');
    const expected = { serverBaseUrl: SERVICE_BASE_URL, username: 'ana@example.com', password: ' pass word ' };
    if (sent !== undefined) expected.version = sent;
    assert.deepEqual(app.bridge.callsOf('login'), [expected]);
    assert.deepEqual(app.bridge.callsOf('set_app_cache'), [{ payload: { saved_username: 'ana@example.com', saved_password: ' pass word ' } }]);
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-123', username: 'ana@example.com' }]);
    const order = app.bridge.calls.map((c) => c.name).filter((n) => ['login', 'set_app_cache', 'open_main_window'].includes(n));
    assert.deepEqual(order, ['login', 'set_app_cache', 'open_main_window']);
  });
});

test('a failed save of the sign-in does not stop it', async () => {
  const app = await openSignIn({
    answers: { login: { value: { status: 'success', session_id: 'S-9', expires_in: 0 } }, set_app_cache: { error: 'disk full' } },
  });
  try {
    await typeCredentials(app.page, 'ana', 'password1');
    await app.page.click('#loginBtn');
    await app.bridge.waitForCalls('open_main_window');
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-9', username: 'ana' }]);
  } finally {
    await app.close();
  }
});

test('a refused or failed e-mail sign-in shows its text as text and gives the Login button back', async () => {
  const markup = '<b>Blocked</b> & <img src=x onerror="window.injected=1">';
  const cases = [
    { name: 'service message', answers: { login: { error: 'Invalid credentials' } }, status: 'Invalid credentials' },
    { name: 'empty error text', answers: { login: { error: '' } }, status: TEXTS.loginFailed.en },
    { name: 'time-out text', answers: { login: { error: 'error sending request for url (https://service.tarvik.test/api/login): operation timed out' } },
      status: 'error sending request for url (https://service.tarvik.test/api/login): operation timed out' },
    { name: 'markup in the message', answers: { login: { error: markup } }, status: markup },
    { name: 'unknown answer with message', answers: { login: { value: { status: 'locked', message: 'Account locked' } } }, status: 'Account locked' },
    { name: 'unknown answer', answers: { login: { value: { status: 'locked' } } }, status: TEXTS.loginFailed.en },
    { name: 'main window fails', answers: { login: { value: { status: 'success', session_id: 'S', expires_in: 0 } }, open_main_window: { error: 'Window main could not be created' } },
      status: 'Window main could not be created' },
    { name: 'in Spanish', answers: { get_app_cache: { value: { language: 'es' } }, login: { error: '' } }, status: TEXTS.loginFailed.es, caption: TEXTS.loginButton.es },
  ];
  await forEachCase(cases, (c) => ({ answers: c.answers }), async (app, c) => {
    const { page } = app;
    await typeCredentials(page, 'ana', 'password1');
    await page.click('#loginBtn');
    await statusIs(page, '#loginStatus', c.status);
    assert.equal(await classOf(page, '#loginStatus'), 'error', c.name);
    await assertNoMarkupIn(page, '#loginStatus');
    await waitUntil(async () => !(await page.isDisabled('#loginBtn')), `${c.name}: Login usable again`);
    assert.equal(await textOf(page, '#loginBtn'), c.caption || 'Login', c.name);
    assert.deepEqual([await page.inputValue('#username'), await page.inputValue('#password')], ['ana', 'password1'], c.name);
    assert.equal(await page.evaluate(() => window.injected), undefined, c.name);
    if (c.name === 'markup in the message') await app.screenshot('email-view-error');
  });
});

test('the Login button is busy while the sign-in runs and a second press sends nothing', async () => {
  const answer = deferred();
  const app = await openSignIn({ answers: { login: () => answer.promise } });
  const { page } = app;
  try {
    await typeCredentials(page, 'ana', 'password1');
    await page.press('#password', 'Enter');
    await app.bridge.waitForCalls('login');
    assert.equal(await page.isDisabled('#loginBtn'), true);
    assert.equal(await textOf(page, '#loginBtn'), TEXTS.loggingIn.en);
    await page.press('#password', 'Enter');
    await page.press('#username', 'Enter');
    answer.resolve({ error: 'error sending request for url (https://service.tarvik.test/api/login): operation timed out' });
    await waitUntil(async () => !(await page.isDisabled('#loginBtn')), 'Login usable again');
    assert.equal(await textOf(page, '#loginBtn'), 'Login');
    assert.equal(app.bridge.callsOf('login').length, 1);
  } finally {
    await app.close();
  }
});

test('missing credentials: a click says both are required, Enter does nothing', async () => {
  const cases = [
    { username: '', password: 'password1', action: 'click', status: TEXTS.usernamePasswordRequired.en },
    { username: '   ', password: 'password1', action: 'click', status: TEXTS.usernamePasswordRequired.en },
    { username: 'ana', password: '', action: 'click', status: TEXTS.usernamePasswordRequired.en },
    { username: '', password: 'password1', action: 'Enter in password', status: '' },
    { username: 'ana', password: '', action: 'Enter in user name', status: '' },
  ];
  await forEachCase(cases, () => ({ answers: { update_check: { value: null }, login: { error: 'must not be called' } } }), async (app, c) => {
    const { page } = app;
    const versionAsks = app.bridge.callsOf('get_app_version').length;
    await typeCredentials(page, c.username, c.password);
    if (c.action === 'click') await page.click('#loginBtn');
    else await page.press(c.action === 'Enter in password' ? '#password' : '#username', 'Enter');
    await statusIs(page, '#loginStatus', c.status);
    if (c.status) assert.equal(await classOf(page, '#loginStatus'), 'error');
    assert.deepEqual(app.bridge.callsOf('login'), [], JSON.stringify(c));
    assert.equal(app.bridge.callsOf('get_app_version').length, versionAsks, 'a refused sign-in does not ask for the version');
  });
});

test('the forgot-password link opens the service page in the browser', async () => {
  const app = await openSignIn();
  try {
    await app.page.click('#emailToggleBtn');
    await app.page.click('#linkForgot');
    await app.bridge.waitForCalls('open_url');
    assert.deepEqual(app.bridge.callsOf('open_url'), [{ url: `${SERVICE_BASE_URL}/forgot-password` }]);
    assert.ok(app.page.url().endsWith('/index.html'));
  } finally {
    await app.close();
  }
});

test('a command that fails harmlessly leaves one console line with the page\'s tag', async () => {
  const cases = [
    { act: (page) => page.click('#closeBtn'), command: 'close_window', line: '[signin] close_window failed: Not allowed' },
    { act: (page) => page.click('.lang-btn[data-lang="pt"] >> nth=0'), command: 'set_app_cache', line: '[signin] saving the language failed: Not allowed' },
    {
      act: async (page) => { await page.click('#emailToggleBtn'); await page.click('#linkForgot'); },
      command: 'open_url',
      line: '[signin] open_url failed: Not allowed',
    },
  ];
  const lines = [];
  const listening = new WeakSet();
  await forEachCase(cases, ({ command }) => ({ answers: { [command]: { error: 'Not allowed' } } }), async (app, c) => {
    if (!listening.has(app.page)) {
      listening.add(app.page);
      app.page.on('console', (m) => lines.push([m.type(), m.text()]));
    }
    lines.length = 0;
    await c.act(app.page);
    await app.bridge.waitForAnswers(c.command);
    await waitUntil(() => lines.some(([, text]) => text.startsWith('[signin]')), `the line of ${c.command}`);
    assert.deepEqual(lines.filter(([, text]) => text.startsWith('[signin]')), [['warning', c.line]], c.command);
  });
});

test('saved state that cannot be read leaves one console line and the page goes on without it', async () => {
  const cases = [
    ['get_app_cache', '[signin] reading the settings failed: settings unreadable'],
    ['get_saved_login', '[signin] reading the saved sign-in failed: settings unreadable'],
    ['get_app_version', '[signin] checking the last update attempt failed: settings unreadable'],
  ];
  const app = await openSignIn();
  const lines = [];
  app.page.on('console', (m) => { if (m.text().startsWith('[signin]')) lines.push([m.type(), m.text()]); });
  try {
    for (const [command, line] of cases) {
      lines.length = 0;
      await app.restart({ answers: signInAnswers({ [command]: { error: 'settings unreadable' } }) });
      await app.bridge.waitForCalls('update_check');
      await waitUntil(() => lines.length > 0, `the line of ${command}`);
      assert.deepEqual(lines, [['warning', line]], command);
      assert.equal(await app.page.inputValue('#username'), '', command);
      assert.equal(await app.page.textContent('#loginBtn'), 'Login', command);
    }
  } finally {
    await app.close();
  }
});

// ---------------------------------------------------------------------------------------------
// Outdated version

test('an outdated answer shows the box with the message as text, line breaks kept, and its download link', async () => {
  const cases = [
    { message: 'Version <b>2.1</b> & older\nare no longer served', url: 'https://downloads.tarvik.test/2.3.0', lang: 'en',
      shown: 'Version <b>2.1</b> & older\nare no longer served', opens: 'https://downloads.tarvik.test/2.3.0' },
    { message: '', url: 'https://downloads.tarvik.test/2.3.0', lang: 'pt', shown: TEXTS.updateRequired.pt, opens: 'https://downloads.tarvik.test/2.3.0' },
    { message: 'Too old', url: '', lang: 'es', shown: 'Too old', opens: null },
  ];
  await forEachCase(cases, (c) => ({
      answers: {
        get_app_cache: { value: { language: c.lang } },
        login: { value: { status: 'outdated_version', message: c.message, download_url: c.url, min_required_version: '2.3.0', latest_version: '' } },
      },
    }), async (app, c) => {
    const { page } = app;
    await typeCredentials(page, 'ana', 'password1');
    await page.click('#loginBtn');
    await page.waitForSelector('#updateBoxOverlay', { state: 'visible' });
    assert.equal(await textOf(page, '#updateBoxTitle'), TEXTS.updateRequired[c.lang]);
    assert.equal(await textOf(page, '#updateBoxMessage'), c.shown);
    assert.equal(await page.innerText('#updateBoxMessage'), c.shown, 'line breaks show as line breaks');
    await assertNoMarkupIn(page, '#updateBoxMessage');
    assert.equal(await textOf(page, '#updateBoxDownload'), TEXTS.updateDownloadBtn[c.lang]);
    assert.equal(await page.getAttribute('#updateBoxDownload', 'href'), c.opens || '#');
    const covers = await page.evaluate(() => {
      const box = document.getElementById('updateBoxOverlay').getBoundingClientRect();
      return document.elementFromPoint(490, 18) && document.elementFromPoint(490, 18).closest('#updateBoxOverlay') !== null && box.top === 0 && box.height === innerHeight;
    });
    assert.equal(covers, true, 'the box covers the title bar too');
    if (c.lang === 'en') await app.screenshot('outdated-box');
    await page.click('#updateBoxDownload');
    await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
    assert.deepEqual(app.bridge.callsOf('open_url'), c.opens ? [{ url: c.opens }] : []);
    assert.ok(page.url().endsWith('/index.html'));
    assert.equal(await page.isDisabled('#loginBtn'), false);
    assert.deepEqual(app.bridge.callsOf('open_main_window'), []);
    assert.deepEqual(app.bridge.callsOf('set_app_cache'), []);
  });
});

test('a download link that is not http(s) never becomes a live link', async () => {
  const app = await openSignIn({
    answers: { login: { value: { status: 'outdated_version', message: 'Update', download_url: 'javascript:window.injected=1', min_required_version: '', latest_version: '' } } },
  });
  const { page } = app;
  try {
    await typeCredentials(page, 'ana', 'password1');
    await page.click('#loginBtn');
    await page.waitForSelector('#updateBoxOverlay', { state: 'visible' });
    assert.equal(await page.getAttribute('#updateBoxDownload', 'href'), '#');
    await page.click('#updateBoxDownload');
    await app.bridge.waitForCalls('open_url');
    assert.deepEqual(app.bridge.callsOf('open_url'), [{ url: 'javascript:window.injected=1' }], 'the program decides, and refuses it');
    assert.equal(await page.evaluate(() => window.injected), undefined);
  } finally {
    await app.close();
  }
});

// ---------------------------------------------------------------------------------------------
// Partner sign-on

const PARTNERS = [
  { slug: 'brenlow', button: '#oauthBtn', label: '#oauthBtnLabel', caption: TEXTS.loginOauth.en },
  { slug: 'pelvinor', button: '#pelvinorBtn', label: '#pelvinorBtnLabel', caption: TEXTS.loginPelvinor.en },
];

test('a partner sign-on that skips the browser opens the main window at once, with or without the machine id', async () => {
  const machineIds = [
    { answer: { value: 'c0ffee00-1111-4222-8333-444455556666' }, body: '{"machine_id":"c0ffee00-1111-4222-8333-444455556666"}' },
    { answer: { value: '' }, body: '{}' },
    { answer: { error: 'Not allowed from this window.' }, body: '{}' },
  ];
  const cases = PARTNERS.flatMap((partner) => machineIds.map((id) => ({ ...partner, ...id, username: partner.slug === 'brenlow' ? 'ana' : undefined })));
  const initiate = (c) => `/api/sso/${c.slug}/initiate`;
  await forEachCase(cases, (c) => ({
    answers: { get_machine_id: c.answer },
    service: { [`POST ${initiate(c)}`]: { json: { ok: true, skipped_browser: true, session_id: 'S-P', username: c.username } } },
  }), async (app, c) => {
    await app.page.click(c.button);
    await app.bridge.waitForCalls('open_main_window');
    const [request] = app.service.requests;
    assert.equal(request.path, initiate(c));
    assert.equal(request.bodyText, c.body);
    assert.equal(request.headers['content-type'], 'application/json');
    assert.equal(request.headers.authorization, undefined);
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-P', username: c.username || '' }]);
    assert.deepEqual(app.bridge.callsOf('login'), []);
  });
});

test('a partner button is busy while its sign-on starts, keeping its logo', async () => {
  const replies = new Map(PARTNERS.map((partner) => [partner.slug, deferred()]));
  await forEachCase(PARTNERS, (partner) => ({ service: { [`POST /api/sso/${partner.slug}/initiate`]: () => replies.get(partner.slug).promise } }), async (app, partner) => {
    const { page } = app;
    await page.click(partner.button);
    await app.service.waitForRequests(`/api/sso/${partner.slug}/initiate`);
    assert.equal(await page.isDisabled(partner.button), true);
    assert.equal(await textOf(page, partner.label), TEXTS.loggingIn.en);
    assert.equal(await page.$$eval(`${partner.button} svg`, (logos) => logos.length), 1);
    await app.screenshot(`partner-busy-${partner.slug}`);
    replies.get(partner.slug).resolve({ json: { ok: false, error: 'Partner unavailable' } });
    await statusIs(page, '#loginStatus', 'Partner unavailable');
    assert.equal(await page.isDisabled(partner.button), false);
    assert.equal(await textOf(page, partner.label), partner.caption);
  });
});

test('a partner sign-on that is refused or fails shows the reason as text in the sign-in status line', async () => {
  const markup = '<img src=x onerror="window.injected=1">Denied';
  const cases = [
    { name: 'error text', reply: { json: { ok: false, error: 'Account suspended', message: 'M' } }, status: 'Account suspended' },
    { name: 'message text', reply: { json: { ok: false, message: 'Try later' } }, status: 'Try later' },
    { name: 'nothing said', reply: { json: { ok: false } }, status: TEXTS.loginFailed.en },
    { name: 'HTTP error with JSON', reply: { status: 503, json: { error: 'Maintenance' } }, status: 'Maintenance' },
    { name: 'HTML page', reply: { status: 502, contentType: 'text/html', body: '<html><body><h1>Bad gateway</h1></body></html>' }, status: TEXTS.loginFailed.en },
    { name: 'JSON array', reply: { json: [{ ok: true, skipped_browser: true, session_id: 'S' }] }, status: TEXTS.loginFailed.en },
    { name: 'over-long reply', reply: { contentType: 'application/json', body: `{"ok":false,"error":"${'x'.repeat(1100 * 1024)}"}` }, status: TEXTS.loginFailed.en },
    { name: 'markup', reply: { json: { ok: false, error: markup } }, status: markup },
    { name: 'network failure', reply: { abort: true }, status: 'Failed to fetch' },
    { name: 'browser link refused', reply: { json: { ok: true, auth_url: 'file:///etc/passwd', state: 'st' } },
      answers: { open_url: { error: 'Only http and https links can be opened.' } }, status: 'Only http and https links can be opened.' },
    { name: 'main window fails', reply: { json: { ok: true, skipped_browser: true, session_id: 'S' } },
      answers: { open_main_window: { error: 'Window main could not be created' } }, status: 'Window main could not be created' },
    { name: 'in Portuguese', reply: { json: {} }, answers: { get_app_cache: { value: { language: 'pt' } } }, status: TEXTS.loginFailed.pt },
  ];
  await forEachCase(cases, (c) => ({ answers: c.answers, service: { 'POST /api/sso/brenlow/initiate': c.reply } }), async (app, c) => {
    const { page } = app;
    await page.click('#oauthBtn');
    await statusIs(page, '#loginStatus', c.status);
    assert.equal(await classOf(page, '#loginStatus'), 'error', c.name);
    await assertNoMarkupIn(page, '#loginStatus');
    await waitUntil(async () => !(await page.isDisabled('#oauthBtn')), `${c.name}: button usable again`);
    assert.deepEqual(await shownView(page), ['ssoView'], 'the view does not change');
    assert.equal(await page.evaluate(() => window.injected), undefined);
  });
});

test('a browser link that the program refuses starts no polling', async () => {
  const app = await openSignIn({
    clock: true,
    answers: { open_url: { error: 'Only http and https links can be opened.' } },
    service: { 'POST /api/sso/brenlow/initiate': { json: { ok: true, auth_url: 'file:///etc/passwd', state: 'st' } }, 'POST /api/sso/brenlow': { json: {} } },
  });
  try {
    await app.page.click('#oauthBtn');
    await statusIs(app.page, '#loginStatus', 'Only http and https links can be opened.');
    await app.page.clock.runFor(10000);
    assert.equal(app.service.requestsTo('/api/sso/brenlow').length, 0);
  } finally {
    await app.close();
  }
});

test('a partner sign-on start that hangs times out with a message and frees the button', async () => {
  const app = await openSignIn({ clock: true, service: { 'POST /api/sso/pelvinor/initiate': { hang: true } } });
  const { page } = app;
  try {
    await page.click('#pelvinorBtn');
    await app.service.waitForRequests('/api/sso/pelvinor/initiate');
    await page.clock.runFor(14000);
    assert.equal(await page.isDisabled('#pelvinorBtn'), true);
    await page.clock.runFor(1000);
    await statusIs(page, '#loginStatus', 'The service did not answer in time.');
    assert.equal(await classOf(page, '#loginStatus'), 'error');
    await waitUntil(async () => !(await page.isDisabled('#pelvinorBtn')), 'button usable again');
  } finally {
    await app.close();
  }
});

// Starts a browser sign-on whose polls are answered by `poll(request, count)`; time is frozen.
async function startBrowserSignOn(poll, answers = {}) {
  const app = await openSignIn({
    clock: true,
    answers,
    service: {
      'POST /api/sso/brenlow/initiate': { json: { ok: true, skipped_browser: false, auth_url: 'https://brenlow.test/authorize?s=1', state: 'st-42' } },
      'POST /api/sso/brenlow': poll,
    },
  });
  await app.page.click('#oauthBtn');
  await statusIs(app.page, '#loginStatus', TEXTS.oauthOpenBrowser.en);
  return app;
}

// Moves the frozen clock on until `count` polls have reached the service.
async function runUntilPolls(app, count) {
  await waitUntil(async () => {
    if (app.service.requestsTo('/api/sso/brenlow').length >= count) return true;
    await app.page.clock.runFor(2000);
    return app.service.requestsTo('/api/sso/brenlow').length >= count;
  }, `${count} polls`, 60000);
}

test('after the browser opens, polls every 2 s with the state until the service reports the session', async () => {
  const app = await startBrowserSignOn((request, count) => ({ json: count < 3 ? { ok: false } : { ok: true, session_id: 'S-B' } }));
  const { page } = app;
  try {
    assert.deepEqual(app.bridge.callsOf('open_url'), [{ url: 'https://brenlow.test/authorize?s=1' }]);
    assert.equal(await classOf(page, '#loginStatus'), '');
    assert.equal(await page.isDisabled('#oauthBtn'), false, 'the button is usable while polling');
    assert.equal(await textOf(page, '#oauthBtnLabel'), TEXTS.loginOauth.en);
    await app.screenshot('partner-waiting');
    await page.clock.runFor(1999);
    assert.equal(app.service.requestsTo('/api/sso/brenlow').length, 0, 'no poll before 2 s');
    await page.clock.runFor(1);
    await app.service.waitForRequests('/api/sso/brenlow', 1);
    await runUntilPolls(app, 3);
    await app.bridge.waitForCalls('open_main_window');
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-B', username: '' }]);
    for (const request of app.service.requestsTo('/api/sso/brenlow')) assert.equal(request.bodyText, '{"state":"st-42"}');
    await page.clock.runFor(20000);
    assert.equal(app.service.requestsTo('/api/sso/brenlow').length, 3, 'no poll after the session');
  } finally {
    await app.close();
  }
});

test('polls end after 120 with the failure text, whether the service says no or cannot be reached', async () => {
  const cases = [
    { name: 'never signed in', poll: () => ({ json: { ok: false } }) },
    { name: 'service unreachable', poll: () => ({ abort: true }) },
  ];
  for (const c of cases) {
    const app = await startBrowserSignOn(c.poll);
    const { page } = app;
    try {
      await runUntilPolls(app, 120);
      await statusIs(page, '#loginStatus', TEXTS.loginFailed.en);
      assert.equal(await classOf(page, '#loginStatus'), 'error', c.name);
      await page.clock.runFor(60000);
      assert.equal(app.service.requestsTo('/api/sso/brenlow').length, 120, `${c.name}: exactly 120 polls`);
      assert.deepEqual(app.bridge.callsOf('open_main_window'), []);
    } finally {
      await app.close();
    }
  }
});

test('a poll that fails at the network level is retried and the sign-on still completes', async () => {
  const app = await startBrowserSignOn((request, count) => (count <= 3 ? { abort: true } : { json: { ok: true, session_id: 'S-R', username: 'ana' } }));
  try {
    await runUntilPolls(app, 4);
    await app.bridge.waitForCalls('open_main_window');
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-R', username: 'ana' }]);
    assert.equal(await textOf(app.page, '#loginStatus'), TEXTS.oauthOpenBrowser.en);
  } finally {
    await app.close();
  }
});

test('a poll that hangs is given up after the request time-out and the next poll follows', async () => {
  const app = await startBrowserSignOn((request, count) => (count === 1 ? { hang: true } : { json: { ok: true, session_id: 'S-H' } }));
  const { page } = app;
  try {
    await runUntilPolls(app, 1);
    await page.clock.runFor(14999);
    assert.equal(app.service.requestsTo('/api/sso/brenlow').length, 1);
    await page.clock.runFor(1);
    await runUntilPolls(app, 2);
    await app.bridge.waitForCalls('open_main_window');
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-H', username: '' }]);
  } finally {
    await app.close();
  }
});

test('a session from a poll whose main window cannot open shows the error and stops polling', async () => {
  const app = await startBrowserSignOn(() => ({ json: { ok: true, session_id: 'S-X' } }), { open_main_window: { error: 'Window main could not be created' } });
  try {
    await runUntilPolls(app, 1);
    await statusIs(app.page, '#loginStatus', 'Window main could not be created');
    assert.equal(await classOf(app.page, '#loginStatus'), 'error');
    await app.page.clock.runFor(20000);
    assert.equal(app.service.requestsTo('/api/sso/brenlow').length, 1);
  } finally {
    await app.close();
  }
});

// ---------------------------------------------------------------------------------------------
// Account creation

async function openRegister(options) {
  const app = await openSignIn(options);
  await app.page.click('#linkRegister');
  return app;
}

test('the inline password hint follows what is typed', async () => {
  const app = await openRegister();
  try {
    for (const [password, shown] of [['1234567', true], ['12345678', false], ['123', true], ['', false]]) {
      await app.page.fill('#regPassword', password);
      assert.equal(await app.page.isVisible('#regPasswordError'), shown, JSON.stringify(password));
    }
  } finally {
    await app.close();
  }
});

test('account creation checks the form before sending anything', async () => {
  const cases = [
    { email: '', password: 'password1', status: TEXTS.emailPasswordRequired.en, hint: false },
    { email: '   ', password: 'password1', status: TEXTS.emailPasswordRequired.en, hint: false },
    { email: 'new@example.com', password: '', status: TEXTS.emailPasswordRequired.en, hint: false },
    { email: 'new@example.com', password: '1234567', status: '', hint: true },
  ];
  await forEachRegisterCase(cases, () => ({ service: { 'POST /api/register': { json: { success: true } } } }), async (app, c) => {
    const { page } = app;
    await page.fill('#regEmail', c.email);
    await page.fill('#regPassword', c.password);
    await page.click('#registerBtn');
    await statusIs(page, '#registerStatus', c.status);
    if (c.status) assert.equal(await classOf(page, '#registerStatus'), 'error');
    assert.equal(await page.isVisible('#regPasswordError'), c.hint, JSON.stringify(c));
    assert.deepEqual(app.service.requests, []);
    if (c.hint) await app.screenshot('register-view-short-password');
  });
});

test('a new account is registered, signed in, saved and the main window opens', async () => {
  const answer = deferred();
  const app = await openRegister({
    answers: { login: { value: { status: 'success', session_id: 'S-NEW', expires_in: 0 } } },
    service: { 'POST /api/register': () => answer.promise },
  });
  const { page } = app;
  try {
    await page.fill('#regEmail', '  new@example.com ');
    await page.fill('#regPassword', ' password1');
    await page.click('#registerBtn');
    await app.service.waitForRequests('/api/register');
    assert.equal(await page.isDisabled('#registerBtn'), true);
    assert.equal(await textOf(page, '#registerBtn'), TEXTS.creatingAccount.en);
    answer.resolve({ json: { success: true, message: 'Created' } });
    await app.bridge.waitForCalls('open_main_window');
    const [request] = app.service.requests;
    assert.equal(request.bodyText, '{"username":"new@example.com","password":" password1","email":"new@example.com"}');
    assert.equal(request.headers['content-type'], 'application/json');
    assert.deepEqual(app.bridge.callsOf('login'), [{ serverBaseUrl: SERVICE_BASE_URL, username: 'new@example.com', password: ' password1', version: '2.2.16' }]);
    assert.deepEqual(app.bridge.callsOf('set_app_cache'), [{ payload: { saved_username: 'new@example.com', saved_password: ' password1' } }]);
    assert.deepEqual(app.bridge.callsOf('open_main_window'), [{ sessionId: 'S-NEW', username: 'new@example.com' }]);
  } finally {
    await app.close();
  }
});

test('a refused or failed registration shows its reason as text and frees the button', async () => {
  const markup = '<script>window.injected=1</script><i>taken</i>';
  const cases = [
    { name: 'refused without reason', reply: { json: { success: false } }, status: TEXTS.registrationFailed.en },
    { name: 'refused with reason', reply: { status: 409, json: { success: false, message: 'Email already registered' } }, status: 'Email already registered' },
    { name: 'HTML page', reply: { status: 500, contentType: 'text/html', body: '<h1>Internal error</h1>' }, status: TEXTS.registrationFailed.en },
    { name: 'markup', reply: { json: { success: false, message: markup } }, status: markup },
    { name: 'network failure', reply: { abort: true }, status: 'Failed to fetch' },
    { name: 'created, main window fails', reply: { json: { success: true } },
      answers: { login: { value: { status: 'success', session_id: 'S', expires_in: 0 } }, open_main_window: { error: 'Window main could not be created' } },
      status: 'Window main could not be created' },
    { name: 'created, sign-in errors', reply: { json: { success: true } }, answers: { login: { error: 'Invalid credentials' } }, status: 'Invalid credentials' },
    { name: 'created, sign-in errors without text', reply: { json: { success: true } }, answers: { login: { error: '' } }, status: TEXTS.registrationFailed.en },
    { name: 'in Spanish', reply: { json: {} }, answers: { get_app_cache: { value: { language: 'es' } } }, status: TEXTS.registrationFailed.es, caption: TEXTS.createAccount.es },
  ];
  await forEachRegisterCase(cases, (c) => ({ answers: c.answers, service: { 'POST /api/register': c.reply } }), async (app, c) => {
    const { page } = app;
    await page.fill('#regEmail', 'new@example.com');
    await page.fill('#regPassword', 'password1');
    await page.click('#registerBtn');
    await statusIs(page, '#registerStatus', c.status);
    assert.equal(await classOf(page, '#registerStatus'), 'error', c.name);
    await assertNoMarkupIn(page, '#registerStatus');
    await waitUntil(async () => !(await page.isDisabled('#registerBtn')), `${c.name}: button usable again`);
    assert.equal(await textOf(page, '#registerBtn'), c.caption || TEXTS.createAccount.en, c.name);
    assert.deepEqual(await shownView(page), ['registerView'], c.name);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    if (c.name === 'refused with reason') await app.screenshot('register-view-error');
  });
});

test('an account whose sign-in answers anything but success ends on the e-mail view with the address filled in', async () => {
  // (A sign-in that fails with an error text is shown on the account-creation view instead.)
  const answers = [
    { value: { status: 'outdated_version', message: 'Too old', download_url: 'https://d.test/', min_required_version: '', latest_version: '' } },
    { value: { status: 'locked', message: 'Account locked' } },
  ];
  await forEachRegisterCase(answers, (login) => ({ answers: { login }, service: { 'POST /api/register': { json: { success: true } } } }), async (app) => {
    const { page } = app;
    await page.click('#titleBarBackBtn');
    await typeCredentials(page, '', 'kept');
    await page.click('#titleBarBackBtn');
    await page.click('#linkRegister');
    await page.fill('#regEmail', 'new@example.com');
    await page.fill('#regPassword', 'password1');
    await page.click('#registerBtn');
    await statusIs(page, '#loginStatus', TEXTS.loginFailed.en);
    assert.equal(await classOf(page, '#loginStatus'), 'error');
    assert.deepEqual(await shownView(page), ['emailView']);
    assert.deepEqual([await page.inputValue('#username'), await page.inputValue('#password')], ['new@example.com', 'kept']);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'username', 'the focus is not moved');
    assert.deepEqual(lastWindowSize(app), { label: 'login', width: 524, height: 600 });
    assert.equal(await page.isVisible('#updateBoxOverlay'), false);
    assert.deepEqual(app.bridge.callsOf('open_main_window'), []);
    assert.deepEqual(app.bridge.callsOf('set_app_cache'), []);
  });
});

test('a status message that wraps onto a second line grows the window by that line', async () => {
  const cases = [{ name: 'short', message: 'Taken' }, { name: 'long', message: 'This e-mail address is already registered to another account here' }];
  const heights = {};
  await forEachRegisterCase(cases, (c) => ({ service: { 'POST /api/register': { json: { success: false, message: c.message } } } }), async (app, c) => {
    await app.page.fill('#regEmail', 'new@example.com');
    await app.page.fill('#regPassword', 'password1');
    await app.page.click('#registerBtn');
    await statusIs(app.page, '#registerStatus', c.message);
    const { height } = await settledWindowSize(app);
    const status = await app.page.evaluate(() => {
      const line = document.getElementById('registerStatus');
      const lineHeight = parseFloat(getComputedStyle(line).lineHeight);
      return { lines: Math.round(line.getBoundingClientRect().height / lineHeight), lineHeight };
    });
    heights[c.name] = { ...status, height };
    if (c.name === 'long') await app.screenshot('register-view-long-status');
  });
  assert.equal(heights.short.lines, 1);
  assert.equal(heights.long.lines, 2);
  assert.ok(Math.abs(heights.long.height - heights.short.height - heights.long.lineHeight) <= 1, JSON.stringify(heights));
});

test('the account-creation window is fitted again when the carried font arrives after the view was shown', async () => {
  const app = await openSignIn();
  const { page } = app;
  try {
    await page.click('#linkRegister');
    const withFont = (await settledWindowSize(app)).height;

    // A fresh browser page with the font held back: the first fit is made with the fallback font.
    const late = await openSignIn();
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await late.page.route('**/Fonts/cairo-latin-wght-normal.woff2', async (route) => { await held; await route.continue(); });
    // (The page's load waits for the font, so the reload does not.)
    late.bridge.calls.length = 0;
    await late.page.reload({ waitUntil: 'commit' });
    await late.bridge.waitForCalls('update_check');
    try {
      await late.page.click('#linkRegister');
      await waitUntil(() => lastWindowSize(late) && lastWindowSize(late).height !== 600, 'the view fitted with the fallback font');
      const withFallback = lastWindowSize(late).height;
      assert.notEqual(withFallback, withFont, 'precondition: the fallback font lays the view out differently');
      release();
      assert.equal((await settledWindowSize(late)).height, withFont);
    } finally {
      release();
      await late.close();
    }
  } finally {
    await app.close();
  }
});
