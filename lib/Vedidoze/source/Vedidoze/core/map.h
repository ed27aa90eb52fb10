// The engine's ordered map: a red-black tree keyed by the key's operator<
// (keys equal by operator== are the same key). Removal relinks without
// recolouring, so after removals the tree stays a correct search tree but may
// lose its balance.
#pragma once

#include "core/DuzAlloc.h"
#include "core/duzTypes.h"

namespace duz
{
namespace core
{

// Stores key and value pairs as individually allocated nodes of a binary search tree, which the
// map owns and frees. Insertion hangs a red node at a leaf position and then recolours and rotates
// upwards until no red node has a red parent; lookup walks down from the root. Between calls the
// root is black and has no parent, which the insertion repair and the iterators rely on. Rotations
// and removal relink nodes rather than copying contents, so a node pointer stays good until that
// node itself is removed. Keys need operator== and operator< that agree with each other.
template <class KeyType, class ValueType>
class map
{
public:
    class RBTree
    {
    public:
        RBTree(const KeyType& k, const ValueType& v) : Key(k), Value(v) {}

        // Links both directions at once, and accepts null to empty the slot. The child's former
        // parent is not told, so whoever moves a subtree must also overwrite the old slot.
        void setLeftChild(RBTree* p)
        {
            LeftChild = p;
            if (p)
                p->setParent(this);
        }

        void setRightChild(RBTree* p)
        {
            RightChild = p;
            if (p)
                p->setParent(this);
        }

        void setParent(RBTree* p) { Parent = p; }
        void setValue(const ValueType& v) { Value = v; }
        void setRed() { IsRed = true; }
        void setBlack() { IsRed = false; }

        RBTree* getLeftChild() const { return LeftChild; }
        RBTree* getRightChild() const { return RightChild; }
        RBTree* getParent() const { return Parent; }

        const ValueType& getValue() const { return Value; }
        ValueType& getValue() { return Value; }
        const KeyType& getKey() const { return Key; }

        bool isRoot() const { return Parent == nullptr; }
        // Compares addresses, so it depends on the parent's slot and this node's Parent being in
        // step.
        bool isLeftChild() const { return Parent != nullptr && Parent->getLeftChild() == this; }
        bool isRightChild() const { return Parent != nullptr && Parent->getRightChild() == this; }
        bool isLeaf() const { return LeftChild == nullptr && RightChild == nullptr; }
        bool isRed() const { return IsRed; }
        bool isBlack() const { return !IsRed; }

        // Depth below the root (the root is level 1).
        u32 getLevel() const { return isRoot() ? 1 : getParent()->getLevel() + 1; }

    private:
        RBTree* LeftChild = nullptr;
        RBTree* RightChild = nullptr;
        RBTree* Parent = nullptr;
        KeyType Key;
        ValueType Value;
        // A new node is red because that leaves the number of black nodes on each path unchanged;
        // the remaining conflict, a red parent, is what insert repairs.
        bool IsRed = true;
    };

    typedef RBTree Node;

    // Visits a node, then its left subtree, then its right subtree.
    class ParentFirstIterator
    {
    public:
        ParentFirstIterator() = default;
        explicit ParentFirstIterator(Node* root) : Root(root) { reset(); }

        void reset() { Cur = Root; }
        bool atEnd() const { return Cur == nullptr; }
        Node* getNode() { return Cur; }
        Node* operator->() { return Cur; }
        Node& operator*() { return *Cur; }
        ParentFirstIterator& operator++()
        {
            inc();
            return *this;
        }

    private:
        void inc()
        {
            if (Cur == nullptr)
                return;
            if (Cur->getLeftChild())
                Cur = Cur->getLeftChild();
            else if (Cur->getRightChild())
                Cur = Cur->getRightChild();
            else
            {
                // Climb to the nearest ancestor reached from its left that has
                // a right child.
                while (Cur != nullptr)
                {
                    // A node that is a right child, or a left child without a sibling, finishes
                    // its parent's subtree, so the climb goes on. Climbing past the root leaves
                    // Cur null, which is the end state. A root 2 with children 1 and 3 is visited
                    // as 2, 1, 3.
                    if (Cur->isLeftChild() && Cur->getParent()->getRightChild())
                    {
                        Cur = Cur->getParent()->getRightChild();
                        return;
                    }
                    Cur = Cur->getParent();
                }
            }
        }

        Node* Root = nullptr;
        Node* Cur = nullptr;
    };

    // Visits both subtrees of a node (left first) before the node.
    class ParentLastIterator
    {
    public:
        ParentLastIterator() = default;
        explicit ParentLastIterator(Node* root) : Root(root) { reset(); }

        // The first node visited is a leaf, not the root; an empty tree gives null and is at its
        // end at once.
        void reset() { Cur = getMin(Root); }
        bool atEnd() const { return Cur == nullptr; }
        Node* getNode() { return Cur; }
        Node* operator->() { return Cur; }
        Node& operator*() { return *Cur; }
        ParentLastIterator& operator++()
        {
            inc();
            return *this;
        }

    private:
        // The deepest node reached going left where possible, else right.
        static Node* getMin(Node* n)
        {
            while (n != nullptr && (n->getLeftChild() != nullptr || n->getRightChild() != nullptr))
            {
                if (n->getLeftChild())
                    n = n->getLeftChild();
                else
                    n = n->getRightChild();
            }
            return n;
        }

        void inc()
        {
            if (Cur == nullptr)
                return;
            // After a left child comes the deepest first node of the sibling's subtree; after a
            // right child, or without a sibling, the parent is due. A root 2 with children 1 and 3
            // is visited as 1, 3, 2.
            if (Cur->isLeftChild() && Cur->getParent()->getRightChild())
                Cur = getMin(Cur->getParent()->getRightChild());
            else
                Cur = Cur->getParent();
        }

        Node* Root = nullptr;
        Node* Cur = nullptr;
    };

    // What operator[] returns: assignment stores, reading finds.
    class AccessClass
    {
        friend class map<KeyType, ValueType>;

    public:
        // Overwrites the value of an existing key or inserts the pair.
        void operator=(const ValueType& value) { Tree.set(Key, value); }

        // A key that is absent reads as a default value.
        operator ValueType()
        {
            // Reading inserts nothing, unlike assignment, and hands back a copy of the value.
            Node* node = Tree.find(Key);
            return node ? node->getValue() : ValueType();
        }

    private:
        AccessClass(map& tree, const KeyType& key) : Tree(tree), Key(key) {}
        map& Tree;
        // The key is held by reference, so this object must be used within the expression that
        // made it: a temporary key is gone when that expression ends.
        const KeyType& Key;
    };

    map() = default;

    map(const map<KeyType, ValueType>& other) { *this = other; }

    ~map() { clear(); }

    map<KeyType, ValueType>& operator=(const map<KeyType, ValueType>& other)
    {
        if (&other == this)
            return *this;
        clear();
        // Each pair goes through insert, so the copy gets its own nodes and a newly balanced
        // shape, even where removals have unbalanced the source.
        for (ParentFirstIterator it(other.Root); !it.atEnd(); ++it)
            insert(it->getKey(), it->getValue());
        return *this;
    }

    // False when the key is present already; its value is left alone.
    bool insert(const KeyType& keyNew, const ValueType& v)
    {
        // The node is built before the search, so a duplicate key costs an allocation that is
        // undone below.
        Node* newNode = DUZ_NEW Node(keyNew, v);
        if (!newNode)
            return false; // heap exhausted
        if (!insertNode(newNode))
        {
            // insertNode refuses a duplicate before linking anything, so the node still belongs to
            // this method.
            delete newNode;
            return false;
        }

        // The loop runs while the node and its parent are both red. A red parent cannot be the
        // root, which is black, so the grandparent used below exists. Recolouring moves the
        // conflict two levels up and may repeat; a rotation ends it, since the node's parent is
        // then black.
        while (!newNode->isRoot() && newNode->getParent()->isRed())
        {
            if (newNode->getParent()->isLeftChild())
            {
                Node* newNodesUncle = newNode->getParent()->getParent()->getRightChild();
                // With a red uncle, colours alone suffice: the grandparent's black passes to both
                // its children. Adding 4 after 1, 2, 3 finds 3 and 1 red under 2; both turn black,
                // 2 turns red, and as the root it is blackened after the loop.
                if (newNodesUncle != nullptr && newNodesUncle->isRed())
                {
                    newNode->getParent()->setBlack();
                    newNodesUncle->setBlack();
                    newNode->getParent()->getParent()->setRed();
                    newNode = newNode->getParent()->getParent();
                }
                else
                {
                    // An inner grandchild is first turned into an outer one, as the next rotation
                    // would otherwise leave it misplaced. After 3, 1, 2 the node 2 sits right of
                    // 1; rotating 1 left puts 2 between 3 and 1, and newNode now names 1.
                    if (newNode->isRightChild())
                    {
                        newNode = newNode->getParent();
                        rotateLeft(newNode);
                    }
                    // The parent takes over the grandparent's place and its black colour, so black
                    // counts on the paths through it stay as they were. In the same example 2
                    // rises to the root over 1 and 3.
                    newNode->getParent()->setBlack();
                    newNode->getParent()->getParent()->setRed();
                    rotateRight(newNode->getParent()->getParent());
                }
            }
            else
            {
                // This branch mirrors the one above with left and right exchanged. Adding 1, 2, 3
                // ends here: 2 turns black, 1 turns red, and rotating 1 left makes 2 the root.
                Node* newNodesUncle = newNode->getParent()->getParent()->getLeftChild();
                if (newNodesUncle != nullptr && newNodesUncle->isRed())
                {
                    newNode->getParent()->setBlack();
                    newNodesUncle->setBlack();
                    newNode->getParent()->getParent()->setRed();
                    newNode = newNode->getParent()->getParent();
                }
                else
                {
                    if (newNode->isLeftChild())
                    {
                        newNode = newNode->getParent();
                        rotateRight(newNode);
                    }
                    newNode->getParent()->setBlack();
                    newNode->getParent()->getParent()->setRed();
                    rotateLeft(newNode->getParent()->getParent());
                }
            }
        }
        // Recolouring may have carried red up to the root; blackening it restores the rule the
        // next insertion counts on.
        Root->setBlack();
        return true;
    }

    Node* find(const KeyType& keyToFind) const
    {
        Node* pNode = Root;
        while (pNode != nullptr)
        {
            const KeyType& key = pNode->getKey();
            // Equality is tested first, so the right branch is taken only for keys that are
            // neither equal nor less. The node returned remains the map's and must not be deleted
            // by the caller.
            if (keyToFind == key)
                return pNode;
            else if (keyToFind < key)
                pNode = pNode->getLeftChild();
            else
                pNode = pNode->getRightChild();
        }
        return nullptr;
    }

    bool remove(const KeyType& k)
    {
        Node* p = find(k);
        if (p == nullptr)
            return false;

        // Rotate the node down until it has no right child, then splice its
        // left child into its place.
        while (p->getRightChild())
            rotateLeft(p);

        // By now the node has at most a left child, possibly null. Removing 2 from a root 2 with
        // children 1 and 3 rotates 3 to the top with 2 on its left, and 1 then takes the place of
        // 2.
        Node* left = p->getLeftChild();
        if (p->isLeftChild())
            p->getParent()->setLeftChild(left);
        else if (p->isRightChild())
            p->getParent()->setRightChild(left);
        else
            setRoot(left);

        delete p;
        --Size;
        return true;
    }

    // Frees the nodes children first, left subtree first.
    void clear()
    {
        ParentLastIterator i(Root);
        while (!i.atEnd())
        {
            Node* p = i.getNode();
            // Advancing must come before the delete, since the step reads the node's parent link.
            // The parent and right sibling it looks at come later in this order and are still
            // allocated.
            ++i;
            delete p;
        }
        Root = nullptr;
        Size = 0;
    }

    bool empty() const { return Root == nullptr; }
    u32 size() const { return Size; }
    Node* getRoot() const { return Root; }

    ParentFirstIterator getParentFirstIterator() const { return ParentFirstIterator(Root); }
    ParentLastIterator getParentLastIterator() const { return ParentLastIterator(Root); }

    // The lookup is put off until the returned object is assigned to or read, which is how writing
    // can insert while reading does not.
    AccessClass operator[](const KeyType& k) { return AccessClass(*this, k); }

    // Requires a right child, which rises into p's place while p becomes its left child. Key order
    // survives: rotating 2 with children 1 and 4, where 4 holds 3 and 5, puts 4 on top and hands 3
    // to 2 as its right child.
    void rotateLeft(Node* p)
    {
        Node* right = p->getRightChild();
        // The middle subtree has to move first, because the slot holding it is overwritten when p
        // is attached at the end.
        p->setRightChild(right->getLeftChild());

        // The link from above is changed while p still knows its old parent; attaching p below its
        // former child overwrites that Parent.
        if (p->isLeftChild())
            p->getParent()->setLeftChild(right);
        else if (p->isRightChild())
            p->getParent()->setRightChild(right);
        else
            setRoot(right);

        right->setLeftChild(p);
    }

    // The mirror of rotateLeft: it requires a left child and follows the same order of relinking.
    void rotateRight(Node* p)
    {
        Node* left = p->getLeftChild();
        p->setLeftChild(left->getRightChild());

        if (p->isLeftChild())
            p->getParent()->setLeftChild(left);
        else if (p->isRightChild())
            p->getParent()->setRightChild(left);
        else
            setRoot(left);

        left->setRightChild(p);
    }

private:
    // Overwrites the value of an existing key, else inserts the pair.
    void set(const KeyType& k, const ValueType& v)
    {
        // The search comes first because insert leaves the value of an existing key untouched.
        Node* p = find(k);
        if (p)
            p->setValue(v);
        else
            insert(k, v);
    }

    void setRoot(Node* newRoot)
    {
        Root = newRoot;
        if (Root != nullptr)
        {
            // The new root may have just been another node's child. A leftover Parent would make
            // isRoot false and lead climbing iterators out of the tree.
            Root->setParent(nullptr);
            Root->setBlack();
        }
    }

    bool insertNode(Node* newNode)
    {
        if (Root == nullptr)
        {
            setRoot(newNode);
            Size = 1;
            return true;
        }

        // Walks down as find does, but stops at the first empty slot on the key's side and
        // attaches the node there. With 2 at the root and 1 on its left, key 3 goes straight into
        // the right slot of 2. Colours are left for insert to repair.
        Node* pNode = Root;
        const KeyType& keyNew = newNode->getKey();
        while (pNode)
        {
            const KeyType& key = pNode->getKey();
            if (keyNew == key)
                return false;
            if (keyNew < key)
            {
                if (pNode->getLeftChild() == nullptr)
                {
                    pNode->setLeftChild(newNode);
                    break;
                }
                pNode = pNode->getLeftChild();
            }
            else
            {
                if (pNode->getRightChild() == nullptr)
                {
                    pNode->setRightChild(newNode);
                    break;
                }
                pNode = pNode->getRightChild();
            }
        }
        ++Size;
        return true;
    }

    Node* Root = nullptr;
    u32 Size = 0;
};

} // namespace core
} // namespace duz
