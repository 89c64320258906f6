/*
 * Checks the node tree without drawing anything: mapping points between a node and its parent or
 * the world, hit tests under clipping, the order of children, lookups, and whether a subtree is
 * running. The geometry and tree tests build free-standing trees, while the life test needs the
 * director's scene, because a node runs only once it is attached there.
 */
#include "engine/core/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clipping_node.h"
#include "engine_fixture.h"

namespace engine {
namespace {

// Joins the children's names in stored order, so one string such as "dbac" states the whole
// expected order.
std::string child_names(const Node& parent)
{
    std::string names;
    for (const auto& child : parent.children())
        names += child->name();
    return names;
}

TEST(NodeGeometry, AnchorAndScaleMapLocalPointsIntoTheParent)
{
    auto parent = Node::create();
    parent->set_position(100, 200);
    parent->set_scale(2);
    Node* pChild = parent->add_child(Node::create());
    pChild->set_content_size({40, 20});
    pChild->set_anchor_point({0.5f, 1});
    pChild->set_position(10, 10);
    pChild->set_scale(1, 0.5f);

    // The anchor point (top centre) sits on the position.
    EXPECT_EQ(pChild->node_to_parent().apply(Vec2{20, 20}), (Vec2{10, 10}));
    // The anchor lies 20 right and 20 * 0.5 = 10 up from the child's origin, so the box starts at
    // (10 - 20, 10 - 10) = (-10, 0).
    EXPECT_EQ(pChild->bounding_box(), (Rect{{-10, 0}, {40, 10}}));
    // The child's origin is at (-10, 0) in the parent; doubled and moved by (100, 200), that gives
    // (80, 200).
    EXPECT_EQ(pChild->convert_to_world_space({0, 0}), (Vec2{80, 200}));
    const Vec2 back = pChild->convert_to_node_space({80, 200});
    EXPECT_FLOAT_EQ(back.x, 0);
    EXPECT_FLOAT_EQ(back.y, 0);
}

TEST(NodeGeometry, HitTestRespectsEveryClippingAncestor)
{
    auto clip = ClippingNode::create(Rect{{0, 0}, {50, 50}});
    Node* pInner = clip->add_child(Node::create());
    pInner->set_content_size({100, 100});
    struct Case {
        Vec2 point;
        bool bHit;
    };
    // The corner (50, 50) still hits, so the far edges of the clip count as inside.
    for (const Case& c : std::vector<Case>{{{25, 25}, true}, {{50, 50}, true}, {{75, 25}, false}, {{-1, 0}, false}}) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(pInner->hit_test(c.point), c.bHit);
    }
}

TEST(NodeTree, ChildrenAreKeptInZOrderThenOrderOfAdding)
{
    auto parent = Node::create();
    auto add = [&](const char* name, int zOrder) {
        Node* pChild = parent->add_child(Node::create(), zOrder);
        pChild->set_name(name);
        return pChild;
    };
    add("a", 1);
    Node* pB = add("b", 0);
    add("c", 1);
    add("d", -1);
    EXPECT_EQ(child_names(*parent), "dbac");
    // A changed z-order goes after the others of the same z-order.
    pB->set_z_order(1);
    EXPECT_EQ(child_names(*parent), "dacb");
}

TEST(NodeTree, LookupByTagAndNameFindsTheFirstMatch)
{
    auto root = Node::create();
    Node* pA = root->add_child(Node::create());
    pA->set_tag(5);
    Node* pDeep = pA->add_child(Node::create());
    pDeep->set_tag(6);
    pDeep->set_name("deep");
    EXPECT_EQ(root->child_by_tag(5), pA);
    // child_by_tag looks at direct children only, so the grandchild is found by find_by_tag alone.
    EXPECT_EQ(root->child_by_tag(6), nullptr);
    EXPECT_EQ(root->find_by_tag(6), pDeep);
    EXPECT_EQ(root->find_by_name("deep"), pDeep);
    EXPECT_TRUE(root->remove_child_by_tag(5));
    EXPECT_FALSE(root->remove_child_by_tag(5));
    // Removing pA took its subtree along.
    EXPECT_EQ(root->find_by_tag(6), nullptr);
    release_deferred();
}

using NodeLifeTest = testing::DirectorTest;

TEST_F(NodeLifeTest, EnteringAndLeavingTheScreenReachesTheWholeSubtree)
{
    auto branch = Node::create();
    // Kept because the owning pointer is moved into the scene below.
    Node* pBranch = branch.get();
    Node* pLeaf = pBranch->add_child(Node::create());
    EXPECT_FALSE(pLeaf->is_running());
    scene().add_child(std::move(branch));
    EXPECT_TRUE(pLeaf->is_running());
    // Both nodes are read after this, which relies on a removed node not being destroyed at once.
    pBranch->remove_from_parent();
    EXPECT_FALSE(pLeaf->is_running());
    EXPECT_FALSE(pBranch->is_running());
}

}  // namespace
}  // namespace engine
