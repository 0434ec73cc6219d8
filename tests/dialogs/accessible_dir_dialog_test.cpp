// The folder picker: its folder model over a temporary tree, and the dialog
// as its user meets it, from the opener's title to "Select this folder".
#include <unistd.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "dialogs/accessible_dir_dialog.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_list.h"
#include "spoken_dialog_fixture.h"
#include "support/temp_dir.h"
#include "unprivileged.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement, and the file
// is on disk when the function returns.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Runs with the working directory at `dir`, for the relative paths.
struct InFolder {
    // The old directory is saved in the initialiser, before the body changes it. The working
    // directory belongs to the whole process, so objects of this type have to nest, the last one
    // made being the first one gone.
    explicit InFolder(const fs::path& dir) : previous(fs::current_path()) { fs::current_path(dir); }
    // Declared after the temporary folder it enters, an object leaves that folder again before the
    // folder itself is destroyed.
    ~InFolder() { fs::current_path(previous); }
    fs::path previous;
};

TEST(FolderModel, SubfoldersOnlyHiddenAndLinkedOnesTooSortedByTheirLowerCase) {
    TempDir dir;
    // The names are created in an order that differs from the expected one, so a listing that
    // passed them on unsorted would be unlikely to match.
    for (const char* d : {"beta", "Alpha", "gamma", ".hidden", "Ábel", "zeta"}) fs::create_directory(dir.path() / d);
    touch(dir.path() / "aaa.txt");
    touch(dir.path() / "Beta.bas");
    // Of the three links only this one leads to a folder, so it is listed under its own name. The
    // link to a file and the link to nothing stay out, and neither turns into an error.
    fs::create_directory_symlink(dir.path() / "gamma", dir.path() / "link to gamma");
    fs::create_symlink(dir.path() / "aaa.txt", dir.path() / "link to file");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    const FolderListing listing = list_subfolders(dir.path());
    EXPECT_FALSE(listing.error);
    // Code points of the lower-case form: "." before letters, "á" after "z".
    EXPECT_EQ(listing.names,
              (std::vector<std::string>{".hidden", "Alpha", "beta", "gamma", "link to gamma", "zeta", "Ábel"}));
}

TEST(FolderModel, NamesEqualInLowerCaseKeepTheFileSystemsOrder) {
    TempDir dir;
    // All three become "docs" in lower case, so the sort sees them as equal, and only a sort that
    // is stable leaves them as it found them.
    for (const char* d : {"Docs", "docs", "DOCS"}) fs::create_directory(dir.path() / d);
    std::vector<std::string> order;
    // The order of a directory iterator is unspecified, so the expectation is read from the folder
    // itself. It holds because nothing changes the folder between the two passes.
    for (const auto& e : fs::directory_iterator(dir.path())) order.push_back(e.path().filename().string());
    EXPECT_EQ(list_subfolders(dir.path()).names, order);
}

TEST(FolderModel, FailuresKeepTheirReason) {
    TempDir dir;
    touch(dir.path() / "file");
    // A path that exists but is a file has to be told apart from one that is missing, since both
    // would otherwise look like a folder without subfolders.
    EXPECT_EQ(list_subfolders(dir.path() / "file").error, std::errc::not_a_directory);
    EXPECT_EQ(list_subfolders(dir.path() / "gone").error, std::errc::no_such_file_or_directory);
}

TEST(FolderModel, AbsoluteFolderPathsAreNormalised) {
    TempDir dir;
    InFolder here(dir.path());
    // The base is read back from the system because the temporary path may run through a symbolic
    // link, which the working directory shows resolved.
    const fs::path base = fs::current_path();
    // Neither "sub" nor "other" is created here, so the path is worked out from its text: "sub/.."
    // cancels out, the slash at the end goes, and base/other is left.
    EXPECT_EQ(absolute_folder_path("sub/../other/"), base / "other");
    EXPECT_EQ(absolute_folder_path("."), base);
    EXPECT_EQ(absolute_folder_path("/"), fs::path("/"));
    // A doubled slash at the start is reduced as well, although POSIX lets a system give exactly
    // two leading slashes a meaning of their own.
    EXPECT_EQ(absolute_folder_path("//usr//lib/"), fs::path("/usr/lib"));
}

// Holds a small folder tree and a made-up set of root sources, so the roots list has the same
// three rows on any machine. The folders above the tree are the real ones, and tests that climb
// there must not assume what they contain.
class DirDialogTest : public SpokenDialogTest {
protected:
    using Dialog = Owned<AccessibleDirDialog>;
    void SetUp() override {
        SpokenDialogTest::SetUp();
        // A skip in the base class only ends the base's own SetUp, so this one has to look for it
        // and stop too.
        if (IsSkipped()) return;
        // Sorted, the root folder's rows are Alpha 0, beta 1, empty 2 and gamma 3. The tests below
        // address them by these numbers.
        for (const char* d : {"beta", "Alpha", "gamma", "Alpha/inner", "empty"}) fs::create_directories(root / d);
        touch(root / "notes.txt");
        // The roots: the file system's root, the home folder and a volume
        // mounted at a path with a blank, under a label with parentheses.
        const fs::path v = volumes.path();
        fs::create_directories(stick / "games");
        fs::create_directories(v / "dev/disk/by-label");
        touch(v / "dev/sdb1");
        // The target is relative to the link's own folder: two steps up from dev/disk/by-label is
        // dev, so it ends at dev/sdb1. The blank of the label is escaped as \x20 in the file name
        // and has to come back as "Stick (1)".
        fs::create_symlink("../../sdb1", v / "dev/disk/by-label/Stick\\x20(1)");
        // One line in the layout of a mount table: device, mount point, type, options and two
        // numbers. Blanks separate the fields, so the one in "My Stick" is written in octal as
        // \040 and must be decoded to match `stick`.
        sources.mount_table =
            (v / "dev/sdb1").string() + " " + (v / "media/jana/My\\040Stick").string() + " vfat rw 0 0\n";
        sources.home = (root / "Alpha").string();
        sources.dev = v / "dev";
    }
    std::unique_ptr<Dialog> open(const std::string& initial_dir) {
        AccessibleDirDialog::Options options;
        // The roots are read from `sources` when the dialog asks for them. The function keeps a
        // pointer to the fixture, which outlives the dialogs because they are locals of the tests.
        options.list_roots = [this] { return list_folder_roots(sources); };
        auto d = std::make_unique<Dialog>(parent, "Select programs folder", initial_dir, tts_queue, tts_interrupt_event,
                                          sound_queue, options);
        (*d)->Show();
        return d;
    }
    // Opened as its opener does: the title, then the first announcement.
    std::unique_ptr<Dialog> open_announced(const std::string& initial_dir) {
        auto d = open(initial_dir);
        AccessibleDirDialog* dialog = d->window;
        bool announced = false;
        // The callback may run after this call has returned, so the flag tells the pump below when
        // the first announcement has been made.
        open_with_title("Select programs folder", [dialog, &announced] {
            dialog->announce_and_select_first_item();
            announced = true;
        });
        pump_until([&] { return announced; });
        return d;
    }
    std::vector<std::string> texts(const AccessibleDirDialog& d) const {
        std::vector<std::string> out;
        for (const auto& row : d.rows()) out.push_back(row.text);
        return out;
    }
    // The utterance that an action caused: the first said after it.
    std::string said_by(const std::function<void()>& action) {
        // The count is taken once speech is quiet, so words still on their way are not credited to
        // the action. With two utterances before, the result is the one at index 2; later ones are
        // ignored, and "(nothing)" stands for silence.
        const size_t before = said_when_quiet().size();
        action();
        const auto all = said_when_quiet();
        return all.size() > before ? all[before] : "(nothing)";
    }
    static void enter_row(AccessibleDirDialog& d, long row) {
        // The event made below carries the row but moves no selection, so the row is selected
        // first, as it would be for a user. The handler has run by the time ProcessEvent returns.
        d.list_conduct().select_row(row);
        wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, d.folder_list->GetId());
        e.SetEventObject(d.folder_list);
        e.m_itemIndex = row;
        d.folder_list->GetEventHandler()->ProcessEvent(e);
    }
    static void type_path(AccessibleDirDialog& d, const std::string& text) {
        // ChangeValue sets the text without sending a text event, so the dialog hears only of the
        // Enter that follows. That event goes straight to the field's handler and skips the
        // keyboard path, which the tests with real_key cover.
        d.txt_path->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, d.txt_path->GetId());
        enter.SetEventObject(d.txt_path);
        d.txt_path->GetEventHandler()->ProcessEvent(enter);
    }
    std::string field(const AccessibleDirDialog& d) const { return d.txt_path->GetValue().utf8_string(); }

    TempDir tree;
    // Members are initialised in the order they are declared, so `tree` must stay above `root`,
    // and `volumes` above `stick`.
    fs::path root = tree.path();
    // The fake volume and its device folder, apart from the tree.
    TempDir volumes;
    fs::path stick = volumes.path() / "media/jana/My Stick";
    FolderRootSources sources;
};

TEST_F(DirDialogTest, LayoutTextsAndTheStartingFolderListedWithoutAWord) {
    // Opened without the announcement, with a path that leads into "inner" and out again, so the
    // result must be Alpha.
    auto d = open((root / "Alpha/inner/..").string());
    AccessibleDirDialog& dlg = **d;
    EXPECT_EQ(dlg.GetTitle(), "Select programs folder");
    EXPECT_EQ(dlg.GetSize(), wxSize(500, 500));
    EXPECT_EQ(dlg.lbl_path->GetLabel(), "Current path:");
    EXPECT_TRUE(dlg.txt_path->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_TRUE(dlg.folder_list->HasFlag(wxLC_NO_HEADER));
    EXPECT_TRUE(dlg.folder_list->HasFlag(wxLC_SINGLE_SEL));
    wxListItem column;
    // The mask names the parts that GetColumn is to fill in; without it the text would not be
    // asked for.
    column.SetMask(wxLIST_MASK_TEXT);
    dlg.folder_list->GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "Folder");
    EXPECT_EQ(dlg.folder_list->GetColumnWidth(0), 450);
    EXPECT_EQ(dlg.btn_ok->GetId(), wxID_OK);
    EXPECT_EQ(dlg.btn_ok->GetLabel(), "Select this folder");
    EXPECT_EQ(dlg.btn_cancel->GetId(), wxID_CANCEL);
    EXPECT_EQ(dlg.btn_cancel->GetLabel(), "Cancel");

    EXPECT_EQ(dlg.get_path(), (root / "Alpha").string()) << "absolute and normalised";
    EXPECT_EQ(field(dlg), (root / "Alpha").string());
    // With the insertion point at 0 a long path shows its beginning. It is polled, since it may
    // only settle once pending events have run.
    EXPECT_TRUE(pump_until([&] { return dlg.txt_path->GetInsertionPoint() == 0; }));
    EXPECT_EQ(texts(dlg), std::vector<std::string>{"inner"});
    EXPECT_EQ(dlg.list_conduct().selected_row(), 0);
    // Silence can only be shown by waiting: an announcement made from a late event gets these 50
    // ms to turn up.
    pump_for(50ms);
    EXPECT_TRUE(said_when_quiet().empty()) << "nothing before the opener's title";
}

TEST_F(DirDialogTest, TheOpenersTitleIsFollowedByTheFirstRowOrEmptyFolder) {
    {
        auto d = open_announced(root.string());
        EXPECT_EQ(texts(**d), (std::vector<std::string>{"Alpha", "beta", "empty", "gamma"}));
        EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Select programs folder", "Alpha"}));
        // The native focus may sit on a child window of the list control, so a focused window
        // whose parent is the list counts too.
        EXPECT_TRUE(pump_until([&] {
            wxWindow* f = wxWindow::FindFocus();
            return f && (f == (*d)->folder_list || f->GetParent() == (*d)->folder_list);
        }));
    }
    // The recording still holds the words of the first dialog, so only those after this count are
    // compared.
    const size_t before = said_when_quiet().size();
    auto d = open_announced((root / "empty").string());
    const auto words = said_when_quiet();
    EXPECT_EQ(std::vector<std::string>(words.begin() + static_cast<long>(before), words.end()),
              (std::vector<std::string>{"Select programs folder", "Empty folder"}));
}

TEST_F(DirDialogTest, BackspaceClimbsToTheRootThenTheRootsListThenOnlyTheTone) {
    auto d = open_announced((root / "Alpha/inner").string());
    AccessibleDirDialog& dlg = **d;
    said_when_quiet();
    // Reading the sounds also takes them away. This call drops those of the opening, so later
    // checks see only what Backspace caused.
    sounds();
    // Up one folder at a time: row 0 selected, not the folder just left.
    std::vector<fs::path> chain;
    // The folders each Backspace should reach. From /tmp/x/Alpha/inner they are /tmp/x/Alpha,
    // /tmp/x, /tmp and /. The root is its own parent, so it is added before the loop stops.
    for (fs::path p = root / "Alpha";; p = p.parent_path()) {
        chain.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (const fs::path& folder : chain) {
        // False means that the dialog consumed the key, so the list itself does not act on it.
        const std::string words = said_by([&] { EXPECT_FALSE(press(dlg.folder_list, WXK_BACK)); });
        EXPECT_EQ(dlg.get_path(), folder.string());
        EXPECT_EQ(dlg.list_conduct().selected_row(), dlg.rows().empty() ? -1 : 0);
        // The filename of "/" is empty, so its spoken name has to be given separately.
        const std::string name = folder == "/" ? "/" : folder.filename().string();
        // The first row is taken from the dialog, because the folders above the temporary tree
        // differ from machine to machine.
        const std::string first = dlg.rows().empty() ? "Empty folder" : dlg.rows()[0].text;
        EXPECT_EQ(words, "Opened " + name + ". " + first);
    }
    // One more Backspace at "/" leaves the file system for the list of roots. No folder is open
    // there, so the path is empty while the field shows a fixed text.
    const std::string drives = said_by([&] { press(dlg.folder_list, WXK_BACK); });
    EXPECT_TRUE(dlg.shows_roots());
    EXPECT_EQ(dlg.get_path(), "");
    EXPECT_EQ(field(dlg), "This PC (Drives)");
    ASSERT_EQ(dlg.rows().size(), 3u);
    EXPECT_EQ(texts(dlg)[1], (root / "Alpha").string() + " (Home folder)");
    EXPECT_EQ(texts(dlg)[2], stick.string() + " (Stick (1))");
    EXPECT_EQ(texts(dlg)[0], "/ (Local Disk)");
    EXPECT_EQ(drives, "Drives. / (Local Disk)");
    EXPECT_TRUE(sounds().empty());

    // There is no level above the roots: the view stays, nothing is said, and a single boundary
    // tone is the only answer.
    EXPECT_EQ(said_by([&] { press(dlg.folder_list, WXK_BACK); }), "(nothing)");
    auto tones = sounds();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_TRUE(is_boundary_tone(tones[0]));
    EXPECT_TRUE(dlg.shows_roots());

    // A root whose path holds a blank and whose label holds parentheses.
    dlg.list_conduct().select_row(2);
    // Row 2 was selected beforehand so that anything said for it falls before the count. Otherwise
    // said_by could return the row's own text instead of the "Opened" message.
    EXPECT_EQ(said_by([&] { enter_row(dlg, 2); }), "Opened My Stick. games");
    EXPECT_EQ(dlg.get_path(), stick.string());
}

TEST_F(DirDialogTest, EnterOpensARowThatExistsAndDoesNothingForOneThatVanished) {
    auto d = open_announced(root.string());
    AccessibleDirDialog& dlg = **d;
    EXPECT_EQ(said_by([&] { enter_row(dlg, 0); }), "Opened Alpha. inner");
    EXPECT_EQ(dlg.get_path(), (root / "Alpha").string());
    press(dlg.folder_list, WXK_BACK);
    said_when_quiet();
    // Row 3 is gamma. It is selected while it still exists, so the removal happens behind the
    // dialog's back and the row is stale when Enter comes.
    dlg.list_conduct().select_row(3);
    fs::remove(root / "gamma");
    EXPECT_EQ(said_by([&] { enter_row(dlg, 3); }), "(nothing)");
    EXPECT_EQ(dlg.get_path(), root.string());
    EXPECT_EQ(texts(dlg)[3], "gamma") << "the list stays as it was";
}

TEST_F(DirDialogTest, ATypedPathOpensAFolderAndAnythingElseIsRefusedWithTheTone) {
    auto d = open_announced((root / "Alpha").string());
    AccessibleDirDialog& dlg = **d;
    said_when_quiet();
    {
        // The typed path is relative, so the working directory has to be the root folder while it
        // is resolved. The stored path is absolute and stays valid after the block.
        InFolder here(root);
        // The blanks at both ends are dropped, "beta/.." cancels out and the last slash goes,
        // which leaves gamma in the root folder.
        EXPECT_EQ(said_by([&] { type_path(dlg, "  beta/../gamma/  "); }), "Opened gamma. Empty folder");
    }
    EXPECT_EQ(dlg.get_path(), (root / "gamma").string());
    EXPECT_TRUE(pump_until([&] {
        wxWindow* f = wxWindow::FindFocus();
        return f && (f == dlg.folder_list || f->GetParent() == dlg.folder_list);
    }));
    pump_for(50ms);
    EXPECT_EQ(said_when_quiet().back(), "Opened gamma. Empty folder") << "the list's focus does not cut it";

    sounds();
    // Climbing away from gamma makes the refusals below start from a folder other than the one
    // just typed.
    press(dlg.folder_list, WXK_BACK);
    press(dlg.folder_list, WXK_BACK);
    press(dlg.folder_list, WXK_BACK);
    // Four kinds of text that name no folder: the label of the roots list, an empty field, a file
    // and a missing path. The label is refused although the dialog itself puts it in the field.
    for (const std::string& bad : {std::string("This PC (Drives)"), std::string(""), (root / "notes.txt").string(),
                                   (root / "nowhere").string()}) {
        // The state is saved for each text, because a refusal must leave both the open folder and
        // its rows alone.
        const std::string before_path = dlg.get_path();
        const auto before_rows = texts(dlg);
        sounds();
        EXPECT_EQ(said_by([&] { type_path(dlg, bad); }), "Path does not exist or is not a folder.") << bad;
        auto tones = sounds();
        ASSERT_EQ(tones.size(), 1u) << bad;
        EXPECT_TRUE(is_boundary_tone(tones[0]));
        EXPECT_EQ(dlg.get_path(), before_path);
        EXPECT_EQ(texts(dlg), before_rows);
        EXPECT_EQ(field(dlg), bad) << "the typed text stays";
    }
}

TEST_F(DirDialogTest, EnterInThePathFieldNeverReachesAButton) {
    auto d = std::make_unique<Dialog>(parent, "Select programs folder", root.string(), tts_queue, tts_interrupt_event,
                                      sound_queue);
    AccessibleDirDialog* dlg = d->window;
    int result = 0;
    // ShowModal blocks, so the steps are queued first and run inside its event loop. The locals
    // they refer to live on, since this function waits in ShowModal meanwhile.
    wxTheApp->CallAfter([&] {
        pump_until([&] { return dlg->IsShown(); });
        dlg->announce_and_select_first_item();
        dlg->txt_path->ChangeValue(wxString::FromUTF8((root / "beta").string()));
        // A real key is needed here: an event handed to the field would bypass the dialog's
        // default button, which is just what Enter might press.
        real_key(dlg, dlg->txt_path, WXK_RETURN);
        pump_until([&] { return dlg->get_path() == (root / "beta").string(); });
        // If Enter reached a button as well, its click would have this time to arrive and end the
        // dialog.
        pump_for(100ms);
        dlg->txt_path->ChangeValue("nowhere at all");
        real_key(dlg, dlg->txt_path, WXK_RETURN);
        heard("Path does not exist or is not a folder.");
        pump_for(100ms);
        // Neither button returns wxID_ABORT, so getting it back from ShowModal proves that this
        // line ended the dialog.
        if (dlg->IsModal()) dlg->EndModal(wxID_ABORT);
    });
    result = dlg->ShowModal();
    EXPECT_EQ(result, wxID_ABORT) << "Enter in the field did not end the dialog";
    EXPECT_EQ(dlg->get_path(), (root / "beta").string());
}

TEST_F(DirDialogTest, AFolderThatRefusesAccessSendsTheListBackUp) {
    fs::permissions(root / "beta", fs::perms::none);
    auto d = open_announced(root.string());
    AccessibleDirDialog& dlg = **d;
    // Row 1 is beta. It is selected before the count in said_by, so what is measured is the
    // attempt to open it.
    dlg.list_conduct().select_row(1);
    std::string words;
    {
        // The superuser may read folders whatever their permissions say, so the refusal only
        // happens while the test acts as another user. The block keeps that to the one action.
        AsUnprivileged nobody(root);
        if (!nobody.in_effect()) GTEST_SKIP() << "no user without the right to read every folder";
        words = said_by([&] { enter_row(dlg, 1); });
    }
    // The rights are given back before the checks, since clearing away the tree later has to read
    // this folder again.
    fs::permissions(root / "beta", fs::perms::owner_all);
    // The refusal and the return to the parent are one utterance, so the second part cannot cut
    // off the first.
    EXPECT_EQ(words, "Access denied to this folder. Opened " + root.filename().string() + ". Alpha");
    EXPECT_EQ(dlg.get_path(), root.string());
}

TEST_F(DirDialogTest, AFileAsTheStartingFolderGivesTheErrorBoxAndAnEmptyList) {
    std::string message;
    // The hook must be in place before the dialog opens, as the error box appears during opening.
    // Answering it at once keeps the test from waiting for a key press.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        message = box.message();
        box.answer(wxID_OK);
    });
    auto d = open_announced((root / "notes.txt").string());
    EXPECT_EQ(message, std::make_error_code(std::errc::not_a_directory).message());
    // The path stays that of the file even though nothing can be listed; only the rows are empty.
    EXPECT_EQ((*d)->get_path(), (root / "notes.txt").string());
    EXPECT_TRUE((*d)->rows().empty());
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Error. " + message + ". Press Enter.",
                                                           "Select programs folder", "Empty folder"}));
}

TEST_F(DirDialogTest, AMissingOrEmptyStartingFolderIsTheWorkingDirectory) {
    // The working directory is Alpha and not the root folder, so falling back to a parent of the
    // missing folder would be noticed.
    InFolder here(root / "Alpha");
    for (const std::string& start : {std::string(""), (root / "nowhere").string()}) {
        auto d = open(start);
        EXPECT_EQ((*d)->get_path(), (root / "Alpha").string()) << start;
    }
}

TEST_F(DirDialogTest, EachControlSaysWhatItIsWhenItTakesTheFocus) {
    auto d = open_announced(root.string());
    AccessibleDirDialog& dlg = **d;
    dlg.Raise();
    said_when_quiet();
    // Moves the focus and waits until it has arrived, all within the measured action, so the words
    // it causes are counted for this control.
    auto focus = [&](wxWindow* w) {
        return said_by([&] {
            w->SetFocus();
            pump_until([&] {
                wxWindow* f = wxWindow::FindFocus();
                return f && (f == w || f->GetParent() == w);
            });
        });
    };
    EXPECT_EQ(focus(dlg.txt_path), "Current path: " + root.string());
    // The text is set without Enter, so the open folder stays the same. The field must then speak
    // what it shows, not the dialog's path.
    dlg.txt_path->ChangeValue("typed, not entered");
    EXPECT_EQ(focus(dlg.btn_ok), "Select this folder");
    EXPECT_EQ(focus(dlg.txt_path), "Current path: typed, not entered");
    EXPECT_EQ(focus(dlg.btn_cancel), "Cancel");
    EXPECT_EQ(focus(dlg.folder_list), "Alpha");
    EXPECT_EQ(focus(dlg.btn_ok), "Select this folder");
    // With its selection cleared the list has rows but no current one, so it falls back to its own
    // name.
    dlg.folder_list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    EXPECT_EQ(focus(dlg.folder_list), "Folder list");
    enter_row(dlg, 2);  // the empty folder
    EXPECT_EQ(focus(dlg.btn_cancel), "Cancel");
    EXPECT_EQ(focus(dlg.folder_list), "Empty folder");
}

TEST_F(DirDialogTest, TheListConductAtTheEdgesAndItsKeys) {
    auto d = open_announced(root.string());
    AccessibleDirDialog& dlg = **d;
    said_when_quiet();
    sounds();
    EXPECT_FALSE(press(dlg.folder_list, WXK_UP));
    ASSERT_EQ(sounds().size(), 1u);
    // The count is taken before the clock moves: the tone comes at once, while the row's text is
    // repeated 150 ms later on the test clock.
    const size_t before = said_when_quiet().size();
    clock->advance(150ms);
    EXPECT_TRUE(heard_after(before, "Alpha"));

    enter_row(dlg, 2);  // empty: Down is the edge, Up goes on
    said_when_quiet();
    EXPECT_FALSE(press(dlg.folder_list, WXK_DOWN));
    EXPECT_EQ(sounds().size(), 1u);
    // The event is cleared first, so finding it set afterwards can only be the work of the next
    // key.
    tts_interrupt_event->clear();
    EXPECT_TRUE(press(dlg.folder_list, WXK_UP));
    EXPECT_TRUE(tts_interrupt_event->is_set());
    EXPECT_TRUE(sounds().empty());

    tts_interrupt_event->clear();
    // Ctrl acts twice: the event is set at once, and one delayed call is left waiting. Both halves
    // are checked, the second by moving the clock.
    EXPECT_TRUE(press(dlg.folder_list, WXK_CONTROL));
    EXPECT_TRUE(tts_interrupt_event->is_set());
    EXPECT_EQ(dlg.list_conduct().delayed_calls().pending(), 1u) << "the INTERRUPT 10 ms later";
    clock->advance(10ms);
    EXPECT_EQ(dlg.list_conduct().delayed_calls().pending(), 0u);

    // The dialog was shown without a modal loop, so the outcome is read from its visibility and
    // return code.
    EXPECT_FALSE(press(dlg.folder_list, WXK_ESCAPE));
    EXPECT_FALSE(dlg.IsShown());
    EXPECT_EQ(dlg.GetReturnCode(), wxID_CANCEL);
}

// The whole walk as a user makes it, with real keys: from the programs
// folder up to the roots and down into another folder, a typed path, and
// "Select this folder".
TEST_F(DirDialogTest, AUserWalksTheTreeTypesAPathAndSelectsTheFolderShown) {
    AccessibleDirDialog::Options options;
    options.list_roots = [this] { return list_folder_roots(sources); };
    auto d = std::make_unique<Dialog>(parent, "Select programs folder", (root / "Alpha").string(), tts_queue,
                                      tts_interrupt_event, sound_queue, options);
    AccessibleDirDialog* dlg = d->window;
    int depth = 0;
    // Counts the steps from Alpha up to "/": for /tmp/x/Alpha that is 3. The loop below runs once
    // more, 4 times, because the last Backspace goes from "/" to the roots.
    for (fs::path p = root / "Alpha"; p != p.parent_path(); p = p.parent_path()) ++depth;
    wxTheApp->CallAfter([&] {
        pump_until([&] { return dlg->IsShown(); });
        open_with_title("Select programs folder", [dlg] { dlg->announce_and_select_first_item(); });
        heard("inner");
        for (int i = 0; i <= depth; ++i) {
            const size_t n = said().size();
            real_key(dlg, dlg->folder_list, WXK_BACK);
            // Each key waits for the words of the one before, so no Backspace is sent while the
            // previous folder is still being opened.
            pump_until([&] { return said().size() > n; });
        }
        EXPECT_TRUE(dlg->shows_roots());
        EXPECT_EQ(said().back(), "Drives. / (Local Disk)");
        // Down twice to the volume, Enter into it.
        real_key(dlg, dlg->folder_list, WXK_DOWN);
        real_key(dlg, dlg->folder_list, WXK_DOWN);
        // Enter acts on the selected row, so both Down keys must have taken effect before it is
        // sent.
        pump_until([&] { return dlg->list_conduct().selected_row() == 2; });
        real_key(dlg, dlg->folder_list, WXK_RETURN);
        heard("Opened My Stick. games");
        dlg->txt_path->ChangeValue(wxString::FromUTF8((root / "beta").string()));
        real_key(dlg, dlg->txt_path, WXK_RETURN);
        heard("Opened beta. Empty folder");
        real_key(dlg, dlg->btn_ok, WXK_SPACE);
        pump_until([&] { return !dlg->IsModal(); }, 3s);
        // Ends the modal loop if the button did not, so a failure shows as a wrong result and not
        // as a test that never returns.
        if (dlg->IsModal()) dlg->EndModal(wxID_ABORT);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_OK);
    EXPECT_EQ(dlg->get_path(), (root / "beta").string());
    const auto words = said();
    EXPECT_NE(std::find(words.begin(), words.end(), "Opened My Stick. games"), words.end());
}

TEST_F(DirDialogTest, SelectThisFolderInTheRootsListGivesAnEmptyPath) {
    auto d = open("/");
    AccessibleDirDialog* dlg = d->window;
    // open() has already shown the dialog without a modal loop. Hiding it lets ShowModal show it
    // anew, and gives the wait for IsShown below something to wait for.
    dlg->Hide();
    wxTheApp->CallAfter([&] {
        pump_until([&] { return dlg->IsShown(); });
        press(dlg->folder_list, WXK_BACK);
        EXPECT_TRUE(dlg->shows_roots());
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(dlg->btn_ok);
        dlg->btn_ok->GetEventHandler()->ProcessEvent(click);
        pump_until([&] { return !dlg->IsModal(); }, 3s);
        if (dlg->IsModal()) dlg->EndModal(wxID_ABORT);
    });
    EXPECT_EQ(dlg->ShowModal(), wxID_OK);
    // The result is wxID_OK together with an empty path, so an opener cannot take OK to mean that
    // a folder was chosen.
    EXPECT_EQ(dlg->get_path(), "");
}

}  // namespace
