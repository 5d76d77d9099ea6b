declare module '*/quibor_web.mjs' {
  const createQuibor: (options?: object) => Promise<unknown>;
  export default createQuibor;
}
declare module '*.css';
