/*
 * Tests the ownership of nodes, their lookup by name, path and id, the order of their tree hooks
 * and the worlds they belong to. A parent owns its children: add_child takes a unique_ptr and
 * remove_child hands it back, so the raw pointers kept here stay valid only while some owner
 * lives. Hierarchy and identity are tested without a tree; the hook tests use a SceneTree, since
 * entering and leaving one is what runs the hooks.
 */
#include "engine/scene/node_ref.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl {
namespace {

using Log = std::vector<std::string>;

// Writes each hook call with the node's name into a log it does not own. Nodes sharing one log
// show their order relative to each other.
class Hooks : public Node {
 public:
  Hooks(std::string name, Log* log) : Node(std::move(name)), _log(log) {}

 protected:
  void _enter_tree() override { _log->push_back("enter " + name()); }
  void _ready() override { _log->push_back("ready " + name()); }
  void _exit_tree() override { _log->push_back("exit " + name()); }

 private:
  Log* _log;
};

TEST(NodeHierarchy, AddRemoveAndLookUp) {
  Node root("root");
  Node* a = root.make_child<Node>("a");
  Node* b = a->make_child<Node>("b");
  EXPECT_EQ(b->parent(), a);
  // The search stops at direct children unless the second argument asks for all descendants.
  EXPECT_EQ(root.find_child("b"), nullptr);
  EXPECT_EQ(root.find_child("b", true), b);
  EXPECT_TRUE(root.is_ancestor_of(b));
  EXPECT_FALSE(b->is_ancestor_of(&root));

  // Relative paths start at the given node. A leading slash starts at the topmost node, whose name
  // must be the first part, so "/root/a" is found and "/other/a" is not. Going above the top gives
  // null, and an empty path gives the node itself.
  struct PathCase {
    const Node* from;
    const char* path;
    const Node* want;
  };
  for (const PathCase& c : {PathCase{&root, "a/b", b}, PathCase{&root, "a/./b/", b}, PathCase{b, "..", a},
                            PathCase{b, "../..", &root}, PathCase{b, "/root/a", a}, PathCase{b, "/other/a", nullptr},
                            PathCase{&root, "a/x", nullptr}, PathCase{&root, "..", nullptr}, PathCase{&root, "", &root}}) {
    EXPECT_EQ(c.from->get_node(c.path), c.want) << c.path;
  }

  std::unique_ptr<Node> taken = root.remove_child(a);
  ASSERT_EQ(taken.get(), a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(root.child_count(), 0u);
  // Here b is still alive, since taken owns a and a owns b.
  EXPECT_EQ(root.remove_child(b), nullptr) << "not a direct child";
}

TEST(NodeHierarchy, RejectsCycles) {
  Node root("root");
  Node* a = root.make_child<Node>("a");
  // Taking a out puts its owner in the test's hands, which is the only way to offer it to its own
  // child.
  std::unique_ptr<Node> taken = root.remove_child(a);
  Node* b = a->make_child<Node>("b");
  // Handing a's owner to its own descendant would make a loop; refuse it.
  EXPECT_EQ(b->add_child(std::move(taken)), nullptr);
  EXPECT_EQ(root.add_child(nullptr), nullptr);
}

TEST(NodeIdentity, IdsAreUniqueAndHandlesGoNullAfterDiscard) {
  auto a = std::make_unique<Node>("a");
  auto b = std::make_unique<Node>("b");
  EXPECT_NE(a->id(), b->id());
  EXPECT_NE(a->id(), NO_NODE);
  // Copied as a plain value because it is looked up again after the node is gone.
  const NodeId old = a->id();
  NodeRef<Node> ref(a.get());
  EXPECT_EQ(ref.get(), a.get());
  EXPECT_EQ(Node::from_id(old), a.get());
  a.reset();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(Node::from_id(old), nullptr);
  auto c = std::make_unique<Node>("c");
  // The new node may get the memory of the old one, so only a fresh id keeps old handles from
  // finding it.
  EXPECT_GT(c->id(), old) << "ids are never reused";
  EXPECT_EQ(Node::from_id(NO_NODE), nullptr);
}

TEST(NodeIdentity, HandleChecksType) {
  World3D w;
  Node n;
  EXPECT_EQ(NodeRef<World3D>(&w).get(), &w);
  // The id belongs to a live node, so it is the type check that makes this null.
  EXPECT_EQ(NodeRef<World3D>::from_id(n.id()).get(), nullptr);
  EXPECT_FALSE(NodeRef<Node>());
}

TEST(NodeHierarchy, DiscardingANodeDiscardsItsChildren) {
  auto a = std::make_unique<Node>("a");
  Node* b = a->make_child<Node>("b");
  Node* c = b->make_child<Node>("c");
  // Handles are taken before the reset, as b and c dangle after it.
  NodeRef<Node> rb(b), rc(c);
  a.reset();
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rc);
}

TEST(NodeHooks, EnterParentFirstReadyChildFirstExitChildFirst) {
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  auto p = std::make_unique<Hooks>("p", &log);
  p->make_child<Hooks>("c1", &log);
  p->make_child<Hooks>("c2", &log);
  EXPECT_TRUE(log.empty()) << "no hooks outside a tree";
  Node* raw = tree.root()->add_child(std::move(p));
  // Entering goes down the tree and ready comes back up, so a parent's _ready can count on its
  // children being ready.
  EXPECT_EQ(log, (Log{"enter p", "enter c1", "enter c2", "ready c1", "ready c2", "ready p"}));
  log.clear();
  auto back = tree.root()->remove_child(raw);
  // Leaving also visits siblings last to first.
  EXPECT_EQ(log, (Log{"exit c2", "exit c1", "exit p"}));
  EXPECT_FALSE(back->is_inside_tree());
  log.clear();
  tree.root()->add_child(std::move(back));
  EXPECT_EQ(log, (Log{"enter p", "enter c1", "enter c2"})) << "ready runs once";
}

TEST(NodeHooks, ChildAddedInEnterTreeEntersOnce) {
  struct Spawner : Node {
    Log* log;
    explicit Spawner(Log* l) : Node("s"), log(l) {}
    void _enter_tree() override {
      // The child is made while its parent is still entering, so it could be entered both by
      // make_child and by the walk over the children; the log must show it once.
      if (!find_child("k")) make_child<Hooks>("k", log);
    }
  };
  Log log;  // outlives the tree: exit hooks log into it
  SceneTree tree;
  tree.root()->make_child<Spawner>(&log);
  EXPECT_EQ(log, (Log{"enter k", "ready k"}));
}

TEST(NodeHooks, JoinOrderIsRenewedOnReentry) {
  SceneTree tree;
  Node* a = tree.root()->make_child<Node>("a");
  Node* b = tree.root()->make_child<Node>("b");
  EXPECT_LT(a->join_order(), b->join_order());
  Node* a2 = tree.root()->add_child(tree.root()->remove_child(a));
  // The same node comes back, but it now counts as having joined after b.
  EXPECT_GT(a2->join_order(), b->join_order());
}

TEST(NodeWorld, NearestWorldAncestor) {
  SceneTree tree;
  auto* outer = tree.root()->make_child<World3D>("outer");
  auto* mid = outer->make_child<Node>("mid");
  auto* inner = mid->make_child<World3D>("inner");
  auto* leaf = inner->make_child<Node>("leaf");
  EXPECT_EQ(tree.root()->world(), nullptr);
  EXPECT_EQ(mid->world(), outer);
  EXPECT_EQ(leaf->world(), inner);
  // The search begins at the node itself, so a world is its own world.
  EXPECT_EQ(inner->world(), inner);
}

TEST(NodeWorld, AttachmentsByTypeDroppedInReverseOrder) {
  // Static because the destructors of the local structs below cannot use an ordinary local
  // variable. It outlives one run of the test, hence the clear.
  static Log order;
  order.clear();
  struct Physics {
    ~Physics() { order.push_back("physics"); }
    int bodies = 0;
  };
  struct Render {
    ~Render() { order.push_back("render"); }
  };
  {
    // The inner scope destroys the world before the order is checked.
    World3D w;
    EXPECT_EQ(w.attachment<Physics>(), nullptr);
    w.emplace_attachment<Physics>().bodies = 3;
    w.emplace_attachment<Render>();
    EXPECT_EQ(w.attachment<Physics>()->bodies, 3);
    EXPECT_NE(w.attachment<Render>(), nullptr);
  }
  // Render was added last and goes first, while physics still exists.
  EXPECT_EQ(order, (Log{"render", "physics"}));
}

}  // namespace
}  // namespace quorl
