// The save flow's dialogs: the question about one file, the same question
// inside a batch (with the apply-to-all box), and the failed-save report.
// However a dialog is closed, `dismiss` runs.
import { useRef, useState } from "preact/hooks";
import type { AppError, SaveOutcome } from "../../../bindings";
import { optionsController } from "../../../controllers";
import { emphasisMessage, errorMessage, t } from "../../../i18n/messages";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
  Tooltip,
} from "../../../kit";
import { windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import type { SaveState } from "../../../store/windowState";

type Question = Extract<SaveOutcome, { status: "NeedsDecision" }>;
type Shown = Extract<SaveState, { status: "asking" | "failed" }>;

export function SaveDialogs() {
  const save = useStore(windowStore, (s) => s.save);
  const open = save.status === "asking" || save.status === "failed";
  // The last dialog stays drawn while it fades out.
  const last = useRef<Shown | null>(null);
  if (open) last.current = save;
  const shown = last.current;
  return (
    <AlertDialog open={open} onClose={() => void optionsController.dismiss()}>
      <AlertDialogContent>
        {shown === null ? null : shown.status === "failed" ? (
          <SaveFailure error={shown.error} />
        ) : shown.question.batch !== null ? (
          // Keyed by the answer that brought it: every question shown starts with the box unticked.
          <BatchQuestion key={keyOf(shown)} question={shown.question} />
        ) : (
          <SaveQuestion question={shown.question} />
        )}
      </AlertDialogContent>
    </AlertDialog>
  );
}

const keys = new WeakMap<object, number>();
let nextKey = 0;
function keyOf(state: object): number {
  let key = keys.get(state);
  if (key === undefined) {
    key = ++nextKey;
    keys.set(state, key);
  }
  return key;
}

/** The title and description of a question, with the filled names emphasised. */
function QuestionHeader({ question }: { question: Question }) {
  const name = question.file_name;
  const folder = question.folder_name;
  switch (question.kind) {
    case "Collision":
      return (
        <AlertDialogHeader>
          <AlertDialogTitle>{emphasisMessage("save.collision.title", { name })}</AlertDialogTitle>
          <AlertDialogDescription>
            {emphasisMessage("save.collision.message", { name, folder, keep_both: question.keep_both_name ?? "" })}
          </AlertDialogDescription>
        </AlertDialogHeader>
      );
    case "Unwritable":
      return (
        <AlertDialogHeader>
          <AlertDialogTitle>{t("save.unwritable.title")}</AlertDialogTitle>
          <Tooltip content={question.folder}>
            <AlertDialogDescription>{emphasisMessage("save.unwritable.message", { folder })}</AlertDialogDescription>
          </Tooltip>
        </AlertDialogHeader>
      );
    case "InUse":
      return (
        <AlertDialogHeader>
          <AlertDialogTitle>{emphasisMessage("save.in_use.title", { name })}</AlertDialogTitle>
          <AlertDialogDescription>{emphasisMessage("save.in_use.message", { name })}</AlertDialogDescription>
        </AlertDialogHeader>
      );
  }
}

export function SaveQuestion({ question }: { question: Question }) {
  const c = optionsController;
  return (
    <>
      <QuestionHeader question={question} />
      <AlertDialogFooter>
        <AlertDialogCancel>{t("save.cancel")}</AlertDialogCancel>
        {question.kind === "Collision" && (
          <>
            <Button variant="outline" onClick={() => void c.answer("Replace")}>
              {t("save.replace")}
            </Button>
            <Button data-autofocus="" onClick={() => void c.answer("KeepBoth")}>
              {t("save.keep_both")}
            </Button>
          </>
        )}
        {question.kind === "Unwritable" && (
          <Button data-autofocus="" onClick={() => void c.chooseFolderAndSave()}>
            {t("save.choose_folder")}
          </Button>
        )}
        {question.kind === "InUse" && (
          <>
            <Button variant="outline" onClick={() => void c.answer("KeepBoth")}>
              {t("save.keep_both")}
            </Button>
            <Button data-autofocus="" onClick={() => void c.answer("Replace")}>
              {t("save.try_again")}
            </Button>
          </>
        )}
      </AlertDialogFooter>
    </>
  );
}

export function BatchQuestion({ question }: { question: Question }) {
  const [ticked, setTicked] = useState(false);
  const c = optionsController;
  const offered = (question.batch?.remaining ?? 0) > 0 && question.kind !== "InUse";
  const all = offered && ticked;
  return (
    <>
      <QuestionHeader question={question} />
      {offered && (
        <label class="flex items-center gap-2 text-sm">
          <input
            type="checkbox"
            checked={ticked}
            onChange={(event) => setTicked(event.currentTarget.checked)}
            class="size-4 accent-[var(--control)]"
          />
          {t("save.apply_all")}
        </label>
      )}
      <AlertDialogFooter>
        <AlertDialogCancel>{t("save.cancel")}</AlertDialogCancel>
        <Button variant="outline" onClick={() => void c.answerBatch("Skip", all)}>
          {t("save.skip")}
        </Button>
        {question.kind === "Collision" && (
          <>
            <Button variant="outline" onClick={() => void c.answerBatch("Replace", all)}>
              {t("save.replace")}
            </Button>
            <Button data-autofocus="" onClick={() => void c.answerBatch("KeepBoth", all)}>
              {t("save.keep_both")}
            </Button>
          </>
        )}
        {question.kind === "Unwritable" && (
          <Button data-autofocus="" onClick={() => void c.chooseFolderAndSave(all)}>
            {t("save.choose_folder")}
          </Button>
        )}
        {question.kind === "InUse" && (
          <>
            <Button variant="outline" onClick={() => void c.answerBatch("KeepBoth", false)}>
              {t("save.keep_both")}
            </Button>
            <Button data-autofocus="" onClick={() => void c.answerBatch("Replace", false)}>
              {t("save.try_again")}
            </Button>
          </>
        )}
      </AlertDialogFooter>
    </>
  );
}

export function SaveFailure({ error }: { error: Pick<AppError, "message" | "hint" | "texts" | "detail"> }) {
  const detail = error.detail ?? "";
  return (
    <>
      <AlertDialogHeader>
        <AlertDialogTitle>{t("save.failed.title")}</AlertDialogTitle>
        <AlertDialogDescription>{errorMessage(error)}</AlertDialogDescription>
      </AlertDialogHeader>
      {detail !== "" && (
        <details class="text-sm">
          <summary class="cursor-pointer text-muted-foreground">{t("save.details")}</summary>
          <pre class="mt-2 max-h-40 overflow-auto rounded-md bg-muted p-2 font-mono text-xs break-words whitespace-pre-wrap">
            {detail}
          </pre>
        </details>
      )}
      <AlertDialogFooter>
        <AlertDialogCancel>{t("save.close")}</AlertDialogCancel>
      </AlertDialogFooter>
    </>
  );
}
