import { defineConfig, type Plugin } from 'vite';

// Emscripten fetches the WebAssembly it carries inside as a data: address, which the page's
// Content-Security-Policy refuses (it then decodes it itself, after an error in the console).
// Decoding it straight away keeps the console clean; a module built otherwise stops the build.
function wasmWithoutFetch(): Plugin {
  const FETCH = 'if(!wasmBinary&&(ENVIRONMENT_IS_WEB||ENVIRONMENT_IS_WORKER)){if(typeof fetch=="function"';
  return {
    name: 'quibor-wasm-without-fetch',
    transform(code, id) {
      if (!id.endsWith('quibor_web.mjs')) return null;
      if (!code.includes(FETCH)) this.error('quibor_web.mjs no longer fetches its WebAssembly as expected');
      return { code: code.split(FETCH).join(`${FETCH}&&!isDataURI(wasmBinaryFile)`), map: null };
    },
  };
}

// Relative asset paths, so the page works from any folder of a server.
export default defineConfig({
  base: './',
  plugins: [wasmWithoutFetch()],
  build: { target: 'es2022', assetsInlineLimit: 0, chunkSizeWarningLimit: 2048, modulePreload: { polyfill: false } },
});
