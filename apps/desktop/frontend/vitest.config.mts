import { defineConfig } from "vitest/config";

// JSX comes from tsconfig.json ("jsxImportSource": "preact"), which vitest reads.
export default defineConfig({
  // The root's node_modules, not a new one beside the page's sources.
  cacheDir: "../../../node_modules/.vite",
  test: {
    include: ["tests/**/*.test.{ts,tsx}"],
    benchmark: { include: ["tests/**/*.bench.ts"] },
    environment: "node",
    watch: false,
  },
});
