// The save flow's dialogs: the question about one file, the same question
// inside a batch (with the apply-to-all box), and the failed-save report.
// However a dialog is closed, `dismiss` runs.
import { useRef, useState } from "preact/hooks";
import type { AppError, SaveDecision, SaveOutcome } from "../../../bindings";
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
  DetailDisclosure,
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

/** The buttons that answer a question of its kind, the primary one last and focused. */
function DecisionButtons({
  kind,
  decide,
  choose,
}: {
  kind: Question["kind"];
  decide: (decision: SaveDecision) => void;
  choose: () => void;
}) {
  switch (kind) {
    case "Collision":
      return (
        <>
          <Button variant="outline" onClick={() => decide("Replace")}>
            {t("save.replace")}
          </Button>
          <Button data-autofocus="" onClick={() => decide("KeepBoth")}>
            {t("save.keep_both")}
          </Button>
        </>
      );
    case "Unwritable":
      return (
        <Button data-autofocus="" onClick={choose}>
          {t("save.choose_folder")}
        </Button>
      );
    case "InUse":
      return (
        <>
          <Button variant="outline" onClick={() => decide("KeepBoth")}>
            {t("save.keep_both")}
          </Button>
          <Button data-autofocus="" onClick={() => decide("Replace")}>
            {t("save.try_again")}
          </Button>
        </>
      );
  }
}

export function SaveQuestion({ question }: { question: Question }) {
  return (
    <>
      <QuestionHeader question={question} />
      <AlertDialogFooter>
        <AlertDialogCancel>{t("save.cancel")}</AlertDialogCancel>
        <DecisionButtons
          kind={question.kind}
          decide={(decision) => void optionsController.answer(decision)}
          choose={() => void optionsController.chooseFolderAndSave()}
        />
      </AlertDialogFooter>
    </>
  );
}

export function BatchQuestion({ question }: { question: Question }) {
  const [ticked, setTicked] = useState(false);
  // A file in use is asked about alone: the box is offered only for the others.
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
        <Button variant="outline" onClick={() => void optionsController.answerBatch("Skip", all)}>
          {t("save.skip")}
        </Button>
        <DecisionButtons
          kind={question.kind}
          decide={(decision) => void optionsController.answerBatch(decision, all)}
          choose={() => void optionsController.chooseFolderAndSave(all)}
        />
      </AlertDialogFooter>
    </>
  );
}

export function SaveFailure({ error }: { error: Pick<AppError, "message" | "hint" | "texts" | "detail"> }) {
  return (
    <>
      <AlertDialogHeader>
        <AlertDialogTitle>{t("save.failed.title")}</AlertDialogTitle>
        <AlertDialogDescription>{errorMessage(error)}</AlertDialogDescription>
      </AlertDialogHeader>
      <DetailDisclosure label={t("save.details")} detail={error.detail} />
      <AlertDialogFooter>
        <AlertDialogCancel>{t("save.close")}</AlertDialogCancel>
      </AlertDialogFooter>
    </>
  );
}
