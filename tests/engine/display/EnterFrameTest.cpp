// The enter-frame broadcast: every object on the stage that listens, parents first in tree
// order, over the tree as it stood when the broadcast began; listeners as they are when each
// object's turn comes. The stage keeps its list of listening objects between frames, so every
// case runs over several frames, with changes between them and during them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"

namespace engine {
namespace {

struct Scene {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    std::vector<std::string> heard;

    std::shared_ptr<DisplayObjectContainer> box(const std::string& name) {
        auto b = std::make_shared<DisplayObjectContainer>();
        b->setName(name);
        return b;
    }
    std::shared_ptr<Quad> quad(const std::string& name) {
        auto q = std::make_shared<Quad>(1, 1);
        q->setName(name);
        return q;
    }
    ListenerId listen(DisplayObject& o, std::function<void()> also = {}) {
        return o.addEventListener(Event::ENTER_FRAME, [this, &o, also](Event& e) {
            heard.push_back(o.name() + (e.as<EnterFrameEvent>() ? "" : "?"));
            if (also) also();
        });
    }
    std::vector<std::string> frame() {
        heard.clear();
        stage->broadcastEnterFrame(1.0 / 60);
        return heard;
    }
};

using Names = std::vector<std::string>;

TEST(EnterFrame, ReachesListenersParentsFirstInTreeOrderAcrossChangesBetweenFrames) {
    Scene s;
    auto a = s.box("a"), b = s.box("b");
    auto a1 = s.quad("a1"), a2 = s.quad("a2"), b1 = s.quad("b1"), quiet = s.quad("quiet");
    s.stage->addChild(a);
    s.stage->addChild(b);
    a->addChild(a1);
    a->addChild(quiet);
    a->addChild(a2);
    b->addChild(b1);
    s.stage->setName("stage");
    s.listen(*s.stage);
    s.listen(*a);
    s.listen(*a2);
    const ListenerId b1Listener = s.listen(*b1);
    s.listen(*a1);
    EXPECT_EQ(s.frame(), (Names{"stage", "a", "a1", "a2", "b1"}));
    EXPECT_EQ(s.frame(), (Names{"stage", "a", "a1", "a2", "b1"})) << "the same again next frame";

    // Between frames: a listener goes, one comes, a child moves, a subtree leaves and returns.
    b1->removeEventListener(b1Listener);
    s.listen(*quiet);
    EXPECT_EQ(s.frame(), (Names{"stage", "a", "a1", "quiet", "a2"}));
    a->setChildIndex(a2.get(), 0);
    EXPECT_EQ(s.frame(), (Names{"stage", "a", "a2", "a1", "quiet"}));
    s.stage->removeChild(a.get());
    EXPECT_EQ(s.frame(), (Names{"stage"}));
    s.listen(*b1);
    s.stage->addChildAt(a, 0);
    s.stage->setChildIndex(b.get(), 0);
    EXPECT_EQ(s.frame(), (Names{"stage", "b1", "a", "a2", "a1", "quiet"}));
    // A subtree built off the stage, listeners and all, joins whole.
    auto c = s.box("c");
    auto c1 = s.quad("c1");
    c->addChild(c1);
    s.listen(*c1);
    b->addChild(c);
    EXPECT_EQ(s.frame(), (Names{"stage", "b1", "c1", "a", "a2", "a1", "quiet"}));
    a->removeEventListeners();
    a1->removeEventListeners(Event::ENTER_FRAME);
    EXPECT_EQ(s.frame(), (Names{"stage", "b1", "c1", "a2", "quiet"}));
}

TEST(EnterFrame, ChangesDuringTheBroadcastFollowTheTreeAsItBegan) {
    Scene s;
    auto first = s.quad("first"), second = s.quad("second"), third = s.quad("third"), late = s.quad("late");
    s.stage->addChild(first);
    s.stage->addChild(second);
    s.stage->addChild(third);
    bool act = true;
    // The first listener, once: removes the second, adds a newcomer, gives the third (which had no
    // listener) one, and takes the late listener away from... nobody: it only adds.
    s.listen(*first, [&] {
        if (!act) return;
        act = false;
        s.stage->removeChild(second.get());
        s.stage->addChild(late);
        s.listen(*third);
    });
    s.listen(*second);
    s.listen(*late);
    EXPECT_EQ(s.frame(), (Names{"first", "second", "third"}))
        << "the removed object still hears, the newcomer waits, a listener added ahead of its turn runs";
    EXPECT_EQ(s.frame(), (Names{"first", "third", "late"}));

    // A listener removed during the broadcast, ahead of its turn, does not run; an object that
    // left and gained a listener during the same broadcast still hears it.
    ListenerId thirdListener = 0;
    auto& thirdRef = *third;
    s.stage->removeEventListeners();
    third->removeEventListeners();
    thirdListener = s.listen(*third);
    act = true;
    first->removeEventListeners();
    s.listen(*first, [&] {
        if (!act) return;
        act = false;
        thirdRef.removeEventListener(thirdListener);
        s.stage->removeChild(late.get());
        s.listen(*late);
    });
    EXPECT_EQ(s.frame(), (Names{"first", "late", "late"}));
    EXPECT_EQ(s.frame(), (Names{"first"}));
}

TEST(EnterFrame, TheStagesOwnListenerRunsFirstAndSeesTheTreeOfTheBroadcastStart) {
    Scene s;
    s.stage->setName("stage");
    auto old = s.quad("old"), added = s.quad("added");
    s.stage->addChild(old);
    s.listen(*old);
    s.listen(*added);
    bool once = true;
    s.listen(*s.stage, [&] {
        if (once) s.stage->addChildAt(added, 0);
        once = false;
    });
    EXPECT_EQ(s.frame(), (Names{"stage", "old"}));
    EXPECT_EQ(s.frame(), (Names{"stage", "added", "old"}));
}

TEST(EnterFrame, ObjectsThatLeaveTheStageAreNotKeptAlive) {
    Scene s;
    std::weak_ptr<Quad> gone;
    {
        auto q = s.quad("q");
        s.listen(*q);
        s.stage->addChild(q);
        gone = q;
    }
    EXPECT_EQ(s.frame(), (Names{"q"}));
    s.stage->removeChildren();
    EXPECT_TRUE(gone.expired()) << "the stage's list of listeners let go of it";
    EXPECT_TRUE(s.frame().empty());
    std::weak_ptr<Stage> stage = s.stage;
    s.stage.reset();
    EXPECT_TRUE(stage.expired()) << "the list never holds the stage itself";
}

}  // namespace
}  // namespace engine
