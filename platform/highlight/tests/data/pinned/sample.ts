import { readFile } from "node:fs/promises";
export interface Shape<T extends object = {}> { area(): number; readonly tag?: T }
/** Docs with a {@link Shape}. */
export class Box implements Shape {
  #secret = 42;
  constructor(private w: number, public h = 2) {}
  area(): number { return this.w * this.h * 1.5e-3; }
  static async load(path: string): Promise<Box | undefined> {
    const text = await readFile(path, "utf8");
    const re = /^(\d+)x(\d+)$/gm;
    const [, w, h] = re.exec(text) ?? [];
    return w ? new Box(+w, +h) : undefined;
  }
}
const tpl = `multi
line ${1 + `nested ${"deep"}`} end`;
type Fn = (a: string, ...rest: unknown[]) => void;
enum Dir { Up = 1, Down }
let x = a < b ? <T,>(v: T) => v : null;
