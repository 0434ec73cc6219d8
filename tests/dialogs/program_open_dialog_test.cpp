// The program-open list: which files it lists in which order, and the
// spoken list conduct as its user meets it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dialogs/accessible_message_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/report_list.h"
#include "dialogs/spoken_list.h"
#include "spoken_dialog_fixture.h"
#include "support/temp_dir.h"
#include "unprivileged.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// Passed wherever the folded order is expected. CollationOfTheLocaleGivenOrCodePoints passes true
// with a locale name instead, and there the locale decides the order.
const NameCollation kFolded{false, "C"};

// The stream is a temporary, so the file is written and closed before the next statement runs. A
// failure to create it is not reported here; it would show as a name absent from the listing.
void touch(const std::filesystem::path& p) { std::ofstream(p) << "10 PRINT 1\n"; }

// The folder listing's own order, which the sort keeps for equal keys.
std::vector<std::string> listing_order(const std::filesystem::path& folder) {
    // Does no filtering, so the result can stand as an expected list only for a folder that holds
    // nothing but program files.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// The suffix of the name decides, not its extension as std::filesystem sees it: ".bas" is listed
// although path::extension() is empty for it, while "bas" without a dot is not.
TEST(ProgramListing, RegularProgramFilesOnlyInAnyLetterCase) {
    TempDir dir;
    touch(dir.path() / "b.bas");
    touch(dir.path() / "A.TXT");
    touch(dir.path() / "notes.doc");
    touch(dir.path() / "bas");
    touch(dir.path() / ".bas");
    // Has a fitting name but is a folder, so the name alone must not be enough to be listed.
    std::filesystem::create_directory(dir.path() / "x.bas");
    std::filesystem::create_symlink(dir.path() / "b.bas", dir.path() / "link.Bas");
    // The target was not created. The link must be left out without setting listing.error, while
    // link.Bas, which leads to a regular file, is listed under its own name.
    std::filesystem::create_symlink(dir.path() / "gone.bas", dir.path() / "dangling.bas");
    const ProgramListing listing = list_program_files(dir.path(), kFolded);
    EXPECT_EQ(listing.names, (std::vector<std::string>{".bas", "A.TXT", "b.bas", "link.Bas"}));
    EXPECT_FALSE(listing.error);
}

// Two keys in turn. "Cesta.bas" and "česta.bas" both fold to "cesta.bas", so the lower-cased names
// decide, and "c" sorts before "č"; "cesta.txt" follows because its folded name is greater.
// "Ωμέγα.bas" folds to ".bas", and "." sorts before "1" and "z".
TEST(ProgramListing, FoldedKeyOrdersAccentsAndCaseTogether) {
    struct Case {
        std::vector<std::string> names;  // created in this order
        std::vector<std::string> listed;
    } cases[] = {
        // Accents and case do not separate names; the folded name decides.
        {{"Čtverec.bas", "cesta.bas", "auto.bas", "Dům.bas"}, {"auto.bas", "cesta.bas", "Čtverec.bas", "Dům.bas"}},
        // Equal folded names: the lower-cased names with their accents decide.
        {{"Cesta.bas", "česta.bas", "cesta.txt"}, {"Cesta.bas", "česta.bas", "cesta.txt"}},
        // No ASCII letter before the extension: only ".bas" is left, first.
        {{"zeta.bas", "Ωμέγα.bas", "1.bas"}, {"Ωμέγα.bas", "1.bas", "zeta.bas"}},
        {{"b.bas", "ж.txt", "a.bas"}, {"ж.txt", "a.bas", "b.bas"}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that files of one case do not turn up in the listing of
        // the next.
        TempDir dir;
        for (const auto& n : c.names) touch(dir.path() / n);
        EXPECT_EQ(list_program_files(dir.path(), kFolded).names, c.listed) << c.names.front();
    }
}

// All four names lower-case to "read.bas", so neither key separates them and the sort has to be
// stable. The order of creation says nothing about the order a folder is read in, so the expected
// list is read back from the folder.
TEST(ProgramListing, NamesEqualEvenWhenLowerCasedKeepTheFolderOrder) {
    TempDir dir;
    for (const char* n : {"READ.bas", "read.bas", "Read.bas", "rEad.bas"}) touch(dir.path() / n);
    EXPECT_EQ(list_program_files(dir.path(), kFolded).names, listing_order(dir.path()));
}

TEST(ProgramListing, CollationOfTheLocaleGivenOrCodePoints) {
    TempDir dir;
    // The names are chosen so that the two orders differ. By code points "Z" (5A) comes before "c"
    // (63), "cha" before "cib" because h is before i, and "Č" (U+010C) after every ASCII letter.
    for (const char* n : {"chata.bas", "hrad.bas", "cibule.bas", "Čert.bas", "Zed.bas"}) touch(dir.path() / n);
    // Czech collation: c < č < h < ch < z (ch is a letter after h).
    EXPECT_EQ(list_program_files(dir.path(), {true, "cs_CZ.UTF-8"}).names,
              (std::vector<std::string>{"cibule.bas", "Čert.bas", "hrad.bas", "chata.bas", "Zed.bas"}));
    // The C locale: code points.
    EXPECT_EQ(list_program_files(dir.path(), {true, "C"}).names,
              (std::vector<std::string>{"Zed.bas", "chata.bas", "cibule.bas", "hrad.bas", "Čert.bas"}));
}

// A folder that does not exist counts as one without programs: no names and no error. A path that
// exists but is not a folder gives no names either, but carries the system's message.
TEST(ProgramListing, AMissingFolderIsEmptyAndOtherFailuresSayWhy) {
    TempDir dir;
    ProgramListing missing = list_program_files(dir.path() / "nothing", kFolded);
    EXPECT_TRUE(missing.names.empty());
    EXPECT_FALSE(missing.error);

    touch(dir.path() / "file.bas");
    ProgramListing not_folder = list_program_files(dir.path() / "file.bas", kFolded);
    EXPECT_TRUE(not_folder.names.empty());
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(not_folder.error);
    EXPECT_EQ(*not_folder.error, std::make_error_code(std::errc::not_a_directory).message());
}

class ProgramOpenDialogTest : public SpokenDialogTest {
protected:
    using Dialog = Owned<ProgramOpenDialog>;
    // Shows the dialog without a modal loop and without announcing anything, so a test can look at
    // the state before a row is selected. The caller owns the dialog and must drop it to destroy
    // the window.
    std::unique_ptr<Dialog> open(const std::filesystem::path& folder) {
        auto d = std::make_unique<Dialog>(parent, "List of saved programs", folder, tts_queue, tts_interrupt_event,
                                          sound_queue, ProgramOpenDialog::Options{kFolded});
        (*d)->Show();
        return d;
    }
    // Opened as its opener does: the title, then the first row.
    std::unique_ptr<Dialog> open_announced(const std::filesystem::path& folder) {
        auto d = open(folder);
        ProgramOpenDialog* dialog = d->window;
        bool announced = false;
        open_with_title("List of saved programs", [dialog, &announced] {
            dialog->announce_and_select_first_item();
            announced = true;
        });
        // Returns once the callback has run, so tests start with the announcement already
        // requested. The speech itself may still be under way; they wait for it with heard() or
        // settle().
        pump_until([&] { return announced; });
        return d;
    }
    // Takes the Owned wrapper itself, whose operator-> reaches the window. Tests that hold the
    // unique_ptr have to write (*d)-> for the same thing.
    wxListCtrl* list(Dialog& d) { return d->file_list; }
    // Made anew for each test with the fixture. Dialogs are locals of the test body, so they are
    // gone before the folder is.
    TempDir dir;
};

TEST_F(ProgramOpenDialogTest, LayoutTitleFocusAndNoRowSelectedUntilAnnounced) {
    touch(dir.path() / "b.bas");
    touch(dir.path() / "A.TXT");
    touch(dir.path() / "notes.doc");
    std::filesystem::create_directory(dir.path() / "x.bas");
    auto d = open(dir.path());
    EXPECT_EQ((*d)->GetTitle(), "List of saved programs");
    EXPECT_EQ((*d)->GetSize(), wxSize(500, 400));
    wxListCtrl* l = list(*d);
    EXPECT_TRUE(l->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(l->HasFlag(wxLC_SINGLE_SEL));
    EXPECT_FALSE(l->HasFlag(wxLC_NO_HEADER));
    ASSERT_EQ(l->GetColumnCount(), 1);
    wxListItem column;
    // The mask tells GetColumn which fields to fill in; the text is asked for here.
    column.SetMask(wxLIST_MASK_TEXT);
    l->GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "Filename");
    EXPECT_EQ(l->GetColumnWidth(0), 450);
    ASSERT_EQ(l->GetItemCount(), 2);
    EXPECT_EQ(l->GetItemText(0), "A.TXT");
    EXPECT_EQ(l->GetItemText(1), "b.bas");
    EXPECT_EQ((*d)->list_conduct().selected_row(), -1);
    // Leaves time for an unwanted announcement to arrive, so that the silence checked next means
    // something.
    pump_for(50ms);
    EXPECT_TRUE(said_when_quiet().empty());

    bool announced = false;
    open_with_title("List of saved programs", [&] {
        (*d)->announce_and_select_first_item();
        announced = true;
    });
    ASSERT_TRUE(pump_until([&] { return announced; }));
    EXPECT_EQ((*d)->list_conduct().selected_row(), 0);
    EXPECT_EQ(l->GetItemState(0, wxLIST_STATE_FOCUSED), wxLIST_STATE_FOCUSED);
    ASSERT_TRUE(heard("A.TXT"));
    pump_for(50ms);
    EXPECT_EQ(said(), (std::vector<std::string>{"List of saved programs", "A.TXT"}));
    const auto speaks = recording->speaks();
    EXPECT_TRUE(speaks.back().flags & 2) << "the row cuts what is said";
}

}  // namespace

class ProgramOpenConductTest : public ProgramOpenDialogTest {
protected:
    // The Speak calls that only cut (an INTERRUPT reaching the worker).
    size_t cuts() const {
        // Rows are spoken with the same flag but carry text, so they are not counted here.
        size_t n = 0;
        for (const auto& call : recording->speaks())
            if (call.text.empty() && (call.flags & 2)) ++n;
        return n;
    }
    // Waits until speech is quiet and drops the result, so that later counts start from a steady
    // state.
    void settle() { said_when_quiet(); }
};

TEST_F(ProgramOpenConductTest, UpOnTheFirstAndDownOnTheLastRowSoundTheEdgeAndSpeakTheRowAgain) {
    for (const char* n : {"a.bas", "b.bas", "c.bas"}) touch(dir.path() / n);
    auto d = open_announced(dir.path());
    ASSERT_TRUE(heard("a.bas"));
    // Takes the tones recorded so far, so that the count after the key press covers that press
    // alone.
    sounds();
    wxListCtrl* l = list(*d);
    struct Case {
        long row;
        int key;
        std::string text;
    } cases[] = {{0, WXK_UP, "a.bas"}, {2, WXK_DOWN, "c.bas"}};
    for (const auto& c : cases) {
        (*d)->list_conduct().select_row(c.row);
        ASSERT_TRUE(heard(c.text));
        settle();
        // The repeated row has the same text as the one already spoken, so it can be told apart
        // only by its position after this count.
        const size_t before = said().size();
        EXPECT_FALSE(press(l, c.key)) << "consumed";
        auto tones = sounds();
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_TRUE(is_boundary_tone(tones[0]));
        // The test clock moves by hand: 149 ms must not be enough, and the 1 ms added below
        // reaches 150. The pump in between runs on real time and gives a repeat that came too
        // early the chance to show.
        clock->advance(149ms);
        pump_for(30ms);
        EXPECT_EQ(said().size(), before) << "not before 150 ms";
        clock->advance(1ms);
        EXPECT_TRUE(heard_after(before, c.text));
        pump_for(30ms);
        EXPECT_EQ(said().size(), before + 1);
        EXPECT_EQ((*d)->list_conduct().selected_row(), c.row);
    }
}

TEST_F(ProgramOpenConductTest, EdgesOfAnEmptyListAndOfAListWithoutSelection) {
    {
        auto d = open_announced(dir.path());  // no files at all
        settle();
        EXPECT_EQ(said(), (std::vector<std::string>{"List of saved programs"}));
        wxListCtrl* l = list(*d);
        // With nothing selected the row is -1, and the last row of an empty list, 0 - 1, is -1 as
        // well, which fits Down being the edge. Up compares badly with that: the first row is 0,
        // not -1.
        EXPECT_FALSE(press(l, WXK_DOWN)) << "Down in an empty list is the edge";
        auto tones = sounds();
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_TRUE(is_boundary_tone(tones[0]));
        // Goes past the 150 ms delay of the repeat, so the check of said() below also shows that
        // an edge without a row speaks nothing.
        clock->advance(200ms);
        // Cleared first, so that finding it set afterwards can only be the work of the next key
        // press.
        tts_interrupt_event->clear();
        EXPECT_TRUE(press(l, WXK_UP)) << "Up in an empty list goes on";
        EXPECT_TRUE(tts_interrupt_event->is_set());
        EXPECT_TRUE(sounds().empty());
        settle();
        EXPECT_EQ(said(), (std::vector<std::string>{"List of saved programs"}));
    }
    touch(dir.path() / "a.bas");
    // Opened without the announcement: the list has a row but none is selected, so Up must pass on
    // although there is only one row.
    auto d = open(dir.path());
    tts_interrupt_event->clear();
    EXPECT_TRUE(press(list(*d), WXK_UP)) << "no row selected: not an edge";
    EXPECT_TRUE(tts_interrupt_event->is_set());
    EXPECT_TRUE(sounds().empty());
}

// One key press has two effects: the event is set at once, and an interrupt reaches the speech
// worker after 10 ms. The clock steps of 9 ms and 1 ms pin that limit from both sides.
TEST_F(ProgramOpenConductTest, CtrlCutsAtOnceAndInterruptsTenMillisecondsLater) {
    touch(dir.path() / "a.bas");
    auto d = open_announced(dir.path());
    settle();
    const size_t cuts_before = cuts();
    tts_interrupt_event->clear();
    EXPECT_TRUE(press(list(*d), WXK_CONTROL)) << "Ctrl goes on";
    EXPECT_TRUE(tts_interrupt_event->is_set());
    clock->advance(9ms);
    pump_for(30ms);
    EXPECT_EQ(cuts(), cuts_before);
    clock->advance(1ms);
    EXPECT_TRUE(pump_until([&] { return cuts() == cuts_before + 1; }));
    // Modifiers are not consulted: Ctrl held with Shift is still Ctrl.
    tts_interrupt_event->clear();
    EXPECT_TRUE(press(list(*d), WXK_CONTROL, wxMOD_SHIFT));
    EXPECT_TRUE(tts_interrupt_event->is_set());
}

TEST_F(ProgramOpenConductTest, OtherKeysCutAndGoOnEscapeCancels) {
    touch(dir.path() / "a.bas");
    touch(dir.path() / "b.bas");
    auto d = open_announced(dir.path());
    // The casts give the list one element type; key constants and a character together would not
    // deduce one.
    for (int key : {int(WXK_HOME), int(WXK_END), int(WXK_PAGEDOWN), int('x'), int(WXK_RETURN)}) {
        tts_interrupt_event->clear();
        EXPECT_TRUE(press(list(*d), key)) << key;
        EXPECT_TRUE(tts_interrupt_event->is_set()) << key;
    }
    // Comes last because it closes the dialog. The path must stay unset, as that is how a caller
    // tells cancelling from choosing.
    EXPECT_FALSE(press(list(*d), WXK_ESCAPE)) << "consumed";
    EXPECT_FALSE((*d)->IsShown());
    EXPECT_EQ((*d)->GetReturnCode(), wxID_CANCEL);
    EXPECT_FALSE((*d)->selected_path);
}

TEST_F(ProgramOpenConductTest, TheArrowsWalkTheListAndEnterGivesTheChosenPath) {
    for (const char* n : {"a.bas", "b.bas", "c.txt"}) touch(dir.path() / n);
    // Built without open(), because ShowModal below does the showing.
    auto d = std::make_unique<Dialog>(parent, "List of saved programs", dir.path(), tts_queue, tts_interrupt_event,
                                      sound_queue, ProgramOpenDialog::Options{kFolded});
    ProgramOpenDialog* dialog = d->window;
    int result = 0;
    std::vector<std::string> heard_rows;
    std::optional<std::filesystem::path> chosen;
    // Real key presses inside the dialog's own modal loop.
    wxTheApp->CallAfter([&] {
        // Runs from the event loop that ShowModal starts, so it waits for the dialog to be up
        // before sending keys.
        pump_until([&] { return dialog->IsShown(); });
        open_with_title("List of saved programs", [dialog] { dialog->announce_and_select_first_item(); });
        // The results of these waits are not checked here; the full order of speech is compared
        // after the loop. Waiting matters because a new row cuts the speech of the one before.
        heard("a.bas");
        real_key(dialog, dialog->file_list, WXK_DOWN);
        heard("b.bas");
        real_key(dialog, dialog->file_list, WXK_DOWN);
        heard("c.txt");
        // Already on the last row, so this is the edge: a tone, then "c.txt" again after 150 ms.
        // That makes five utterances with the title, which is the count awaited below.
        real_key(dialog, dialog->file_list, WXK_DOWN);
        pump_until([&] { return !sounds().empty(); });
        clock->advance(150ms);
        pump_until([&] { return said().size() >= 5; });
        real_key(dialog, dialog->file_list, WXK_UP);
        heard("b.bas");
        real_key(dialog, dialog->file_list, WXK_RETURN);
        // Ends the modal loop if Enter did not.
        pump_until([&] { return !dialog->IsModal(); }, 3s);
        // Without this a failed Enter would leave ShowModal blocked for good. wxID_ABORT then
        // fails the check for wxID_OK.
        if (dialog->IsModal()) dialog->EndModal(wxID_ABORT);
    });
    result = dialog->ShowModal();
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(said(),
              (std::vector<std::string>{"List of saved programs", "a.bas", "b.bas", "c.txt", "c.txt", "b.bas"}));
    ASSERT_TRUE(dialog->selected_path);
    EXPECT_EQ(*dialog->selected_path, dir.path() / "b.bas");
}

TEST_F(ProgramOpenConductTest, ANameThatIsNotUtf8IsShownWithReplacementsAndOpenedByItsBytes) {
    // E8 opens a three-byte sequence in UTF-8, but "k" cannot continue it, so this one byte
    // becomes one U+FFFD (EF BF BD) in the row and in speech.
    const std::string raw = std::string("hra\xE8ka") + ".bas";  // cp1250 "hračka"
    touch(dir.path() / raw);
    auto d = open_announced(dir.path());
    ASSERT_TRUE(heard("hra\xEF\xBF\xBDka.bas"));
    EXPECT_EQ(list(*d)->GetItemText(0).utf8_string(), "hra\xEF\xBF\xBDka.bas");
    // Activation is sent by hand, so the test covers the path from row to file without depending
    // on keyboard focus.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, list(*d)->GetId());
    activate.SetEventObject(list(*d));
    activate.m_itemIndex = 0;
    list(*d)->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ((*d)->GetReturnCode(), wxID_OK);
    ASSERT_TRUE((*d)->selected_path);
    // Compares with the raw bytes. A path rebuilt from the row's text would contain U+FFFD and
    // name a file that does not exist.
    EXPECT_EQ(*(*d)->selected_path, dir.path() / raw);
    EXPECT_TRUE(std::filesystem::is_regular_file(*(*d)->selected_path));
}

TEST_F(ProgramOpenConductTest, AFolderThatCannotBeReadIsReportedBeforeTheDialogShows) {
    touch(dir.path() / "a.bas");
    struct Case {
        std::filesystem::path folder;
        std::errc error;
        bool needs_permissions;
    } cases[] = {
        {dir.path() / "a.bas", std::errc::not_a_directory, false},
        {dir.path(), std::errc::permission_denied, true},
    };
    for (const auto& c : cases) {
        std::string message;
        // Starts as true so that a hook that did not run fails the check below. The box comes up
        // while the dialog is being constructed, when made is still null, and that yields false.
        bool dialog_shown_then = true;
        ProgramOpenDialog* made = nullptr;
        const size_t said_before = said_when_quiet().size();
        if (c.needs_permissions) std::filesystem::permissions(dir.path(), std::filesystem::perms::none);
        {
            // Root reads a folder whatever its mode bits say, so the permission case has to run
            // without privileges. The optional limits this to the case that needs it.
            std::optional<AsUnprivileged> nobody;
            if (c.needs_permissions) nobody.emplace();
            AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
                message = box.message();
                dialog_shown_then = made && made->IsShown();
                box.answer(wxID_OK);
            });
            auto d = std::make_unique<Dialog>(parent, "List of saved programs", c.folder, tts_queue,
                                              tts_interrupt_event, sound_queue, ProgramOpenDialog::Options{kFolded});
            made = d->window;
            // Privileges come back first, then the folder's permissions, so that the change is
            // made by the folder's owner and the temporary folder can be removed afterwards.
            nobody.reset();
            std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
            EXPECT_EQ(list(*d)->GetItemCount(), 0);
        }
        const std::string expected = "Error reading the program directory: " + std::make_error_code(c.error).message();
        EXPECT_EQ(message, expected);
        EXPECT_FALSE(dialog_shown_then);
        const auto words = said_when_quiet();
        ASSERT_EQ(words.size(), said_before + 1);
        EXPECT_EQ(words.back(), "Error. " + expected + ". Press Enter.");
    }
}

TEST_F(ProgramOpenConductTest, AMissingFolderListsNothingAndSaysNothingBeyondTheTitle) {
    bool boxed = false;
    // No box is expected, but one that appeared would wait for an answer; the hook answers it and
    // lets the test fail on boxed instead.
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        boxed = true;
        box.answer(wxID_OK);
    });
    auto d = open_announced(dir.path() / "Vontra Basic");
    EXPECT_FALSE(boxed);
    EXPECT_EQ(list(*d)->GetItemCount(), 0);
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"List of saved programs"}));
}

TEST_F(ProgramOpenConductTest, ARowSelectedFromCodeWithoutAnEventIsSpokenByTheConductOnce) {
    touch(dir.path() / "a.bas");
    auto d = open(dir.path());
    // A toolkit that sends no selection event for a selection made from code.
    list(*d)->Bind(wxEVT_LIST_ITEM_SELECTED, [](wxListEvent&) {});
    (*d)->announce_and_select_first_item();
    // The handler bound above runs before those bound earlier and does not call Skip, so the
    // selection event goes no further. The row must still be spoken, and the exact list below
    // rules out a second time.
    ASSERT_TRUE(heard("a.bas"));
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"a.bas"}));
}
